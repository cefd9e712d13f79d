// The trader Ziduvarev: sells items, buys them back, and carries gold, gems
// and items to a warrior of any realm of the league, with a note.
#pragma once

namespace kes {

struct Visit;

// The main menu's T choice.
void trader(Visit& visit);

// Writes and posts the note of a transfer: the mail composer in transfer
// mode. A test may put its own in place; null brings the composer back.
using TransferNoteWriter = void (*)(Visit& visit);
void set_transfer_note_writer(TransferNoteWriter writer);

}  // namespace kes
