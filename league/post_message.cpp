#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "league/league_message.h"
#include "league/locked_append.h"
#include "league/message_records.h"
#include "league/news.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_layout.h"
#include "store/record_io.h"

namespace kes {

namespace {

// Binary, appending, created when missing; exclusive.
constexpr int kAppendFlags = O_WRONLY | O_CREAT | O_APPEND;

void make_outbound_directory(Visit& visit) {
  const std::string directory = visit.program_file("OUT");
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    visit.kit.logf("ERROR: Creating directory %s", directory.c_str());
  }
}

void append_local_record(Visit& visit, const std::string& path, std::string_view record) {
  FileHandle file = open_handle_with_retry(visit.kit, path, kAppendFlags);
  if (!file || !append_whole_record(file.fd(), record)) {
    visit.kit.printf("`bright red`ERROR: Couldn't create/open the Player's %d.MSG file\n\r",
                     visit.message.target_account);
    visit.kit.log("ERROR: Couldn't create/open the Player's .MSG file\n\r");
  }
}

void append_outbound_record(Visit& visit, std::string_view record) {
  FileHandle file =
      open_handle_with_retry(visit.kit, visit.program_file("OUT/KESVAMSG.DAT"), kAppendFlags);
  if (!file || !append_whole_record(file.fd(), record)) {
    visit.kit.printf("`bright red`ERROR: Couldn't create/open the OUT\\KESVAMSG.DAT file\n\r");
    visit.kit.log("ERROR: Couldn't create/open the OUT\\KESVAMSG.DAT file\n\r");
  }
}

// One record: to a warrior of this realm in his message file, to any other
// realm in the outbound file.
void deliver(Visit& visit) {
  make_outbound_directory(visit);
  if (visit.message.to_realm == visit.league.own_realm) {
    append_local_record(visit, message_file_path(visit, visit.message.to_account),
                        encode_local_record(visit.message));
  } else {
    append_outbound_record(visit, encode_outbound_record(visit.message));
  }
}

// The number of accounts in the host player file; 0 when it is missing or
// cannot be opened. Accounts are 16-bit, so no more than 32,768 count.
int host_account_count(Visit& visit) {
  const std::string path = visit.host_file("PLAYER.DAT");
  if (!file_exists(path)) return 0;
  FileHandle file = open_handle_with_retry(visit.kit, path, O_RDONLY);
  if (!file) return 0;
  const std::optional<long> length = file_length(file.fd());
  if (!length) return 0;
  return static_cast<int>(std::min<long>(*length / static_cast<long>(kWarriorRecordSize), 32768));
}

// The local record does not name its addressee, so one encoding serves
// every account.
void deliver_to_every_local_player(Visit& visit) {
  const int accounts = host_account_count(visit);
  if (accounts == 0) return;
  make_outbound_directory(visit);
  const std::string record = encode_local_record(visit.message);
  for (int account = 0; account < accounts; ++account) {
    if (account == visit.player.account) continue;
    visit.message.to_account = static_cast<std::int16_t>(account);
    append_local_record(visit, message_file_path(visit, account), record);
  }
}

}  // namespace

void post_message(Visit& visit) {
  LeagueMessage& message = visit.message;
  write_news_item(visit);
  if (message.to_realm == kEveryone) {
    deliver(visit);
    message.to_realm = visit.league.own_realm;
  }
  if (message.to_account == kEveryone && message.to_realm == visit.league.own_realm) {
    deliver_to_every_local_player(visit);
    return;
  }
  if (message.to_account == kNoWarrior) return;
  deliver(visit);
}

}  // namespace kes
