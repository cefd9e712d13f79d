// Appending whole records to files that other nodes append to, and that
// their owner takes over by renaming, at the same time.
#pragma once

#include <string>
#include <string_view>

#include "store/open_retry.h"

namespace kes {

class DoorKit;

// True when `path` still names the file open on `fd`.
bool path_names_open_file(int fd, const std::string& path);

// Opens `path` for appending (created when missing) under the exclusive
// lock, and makes sure the locked file is the one the path names now: an
// owner that renamed it away while this node waited leaves this node with
// the old file, so it opens again. Not open when the open with retry failed.
FileHandle open_locked_append_handle(DoorKit& kit, const std::string& path);
// The same for a text stream (open file with retry, mode "at").
FilePtr open_locked_append_stream(DoorKit& kit, const std::string& path);

// Writes every byte, going on after partial writes and interruptions.
bool write_all(int fd, std::string_view bytes);
// Appends the record to a file held under the exclusive lock; when the write
// fails part way (a full disk) the file is cut back so no torn record stays.
bool append_whole_record(int fd, std::string_view record);

}  // namespace kes
