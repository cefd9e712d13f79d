// Appending whole records to files that other nodes append to at the same
// time. The open with retry takes the exclusive lock and makes sure the
// locked file is the one the path names (its owner may have renamed it away
// meanwhile); what is left is to put the record in whole.
#pragma once

#include <string_view>

namespace kes {

// Appends the record to a file held under the exclusive lock; when the write
// fails part way (a full disk) the file is cut back so no torn record stays.
bool append_whole_record(int fd, std::string_view record);

}  // namespace kes
