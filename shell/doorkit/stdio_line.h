// The caller's real line: standard input and output, as Linux BBS packages
// hand them to a door. A terminal goes into raw mode for the visit and back
// on every way out; waits sleep in poll(); SIGHUP and SIGTERM end the visit
// and SIGINT or SIGQUIT is Ctrl-Break, all acted on by the kit between
// calls (the handlers only note the signal and wake the wait).
#pragma once

#include <memory>

#include "shell/doorkit/kit_line.h"

namespace kes {

std::unique_ptr<KitLine> make_stdio_line(int in_fd = 0, int out_fd = 1);

// True for the file systems (by statfs type) shared between machines, where
// change notices never see another machine's writes: NFS, SMB/CIFS, FUSE,
// AFS, Coda, 9P, Ceph, Lustre, OCFS2, GFS2, NCP, OrangeFS.
bool network_file_system(unsigned long type);

}  // namespace kes
