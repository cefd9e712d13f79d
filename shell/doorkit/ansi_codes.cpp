/*
 * Builds ANSI SGR colour sequences from PC text attributes, and cursor-move sequences.
 * EscapeTracker follows escape sequences through a byte stream, which lets strip_escape_sequences
 * keep only text. Attributes are read with the PC layout: foreground in bits 0-2, bright in bit 3,
 * background in bits 4-6 and flashing in bit 7.
 */
#include "shell/doorkit/ansi_codes.h"

#include <array>
#include <cstdint>

namespace kes {
namespace {

// The PC numbers its colours blue=1 ... brown=6; ANSI numbers red=1 ... cyan=6.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr Attr kBright = 0x08;
constexpr Attr kFlashing = 0x80;

int foreground(Attr attr) { return attr & 0x07; }
int background(Attr attr) { return (attr >> 4) & 0x07; }

// Every parameter of a colour change is below 100.
void add_param(std::string& out, bool& first, int value) {
  if (!first) out += ';';
  first = false;
  // Two digits at most: 37 is sent as '3' then '7'.
  if (value >= 10) out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

void append_sgr_change(std::string& out, std::optional<Attr> from, Attr to) {
  if (from && *from == to) return;
  // Turning bright or flashing off is done with a full reset (0), after which every wanted part is
  // sent again. The same happens when there is no known previous attribute. Example: from 0x0F to
  // 0x07 gives ESC[0;37;40m.
  const bool reset = !from || ((*from & kBright) && !(to & kBright)) ||
                     ((*from & kFlashing) && !(to & kFlashing));
  out += "\x1b[";
  bool first = true;
  if (reset) add_param(out, first, 0);
  if ((to & kBright) && (reset || !(*from & kBright))) add_param(out, first, 1);
  if ((to & kFlashing) && (reset || !(*from & kFlashing))) add_param(out, first, 5);
  if (reset || foreground(*from) != foreground(to)) add_param(out, first, 30 + kPcToAnsi[foreground(to)]);
  if (reset || background(*from) != background(to)) add_param(out, first, 40 + kPcToAnsi[background(to)]);
  out += 'm';
}

std::string sgr_change(std::optional<Attr> from, Attr to) {
  std::string out;
  append_sgr_change(out, from, to);
  return out;
}

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// Returns whether the byte is shown. ESC [ starts a CSI that ends at a byte from 0x40 to 0x7E; a
// control byte inside a sequence abandons the sequence and is judged again as text.
bool EscapeTracker::draws(unsigned char byte) {
  switch (state_) {
    case State::Text:
      if (byte == 27) state_ = State::Escape;
      return !is_terminal_control(byte);
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
      } else if (byte == 27) {
        // a second ESC starts over
      } else if (byte < 0x20) {
        state_ = State::Text;
        return draws(byte);
      } else if (byte >= 0x30) {
        state_ = State::Text;
      }
      return false;
    case State::Csi:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Text;
      } else if (byte < 0x20 || byte > 0x7E) {
        state_ = State::Text;
        return draws(byte);
      }
      return false;
  }
  return false;
}

std::string strip_escape_sequences(std::string_view bytes) {
  EscapeTracker tracker;
  std::string text;
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool was_text = tracker.in_text();
    const bool drawn = tracker.draws(byte);
    // Keeps drawn bytes, and also control bytes seen in text state, such as CR and LF, which draws
    // reports as not drawn.
    if (drawn || (was_text && tracker.in_text())) text += c;
  }
  return text;
}

}  // namespace kes
