/*
 * Shows the colour help and then puts back the screen the caller was on. With ANSI the help is
 * placed at fixed rows and columns inside a window and closed by a key; without it, the same texts
 * are printed line by line and end with a pause. Passages whose backquoted colour names must print
 * as typed are printed inside a TildeColours scope, which makes the tilde the colour delimiter and
 * puts the backquote back at the end. The rest uses backquote codes, so the sample names show in
 * their own colours.
 */
#include "mail/colour_help.h"

#include "shell/doorkit/colour_codes.h"
#include "shell/doorkit/exit_hook.h"
#include "shell/screens.h"
#include "shell/visit.h"

namespace kes {

namespace {

constexpr char kTilde = '~';

// The backquoted examples are shown as typed while the tilde is the colour
// delimiter. The backquote is back when the stretch ends, and also on every
// way out during it, so that whatever the exit prints is coloured as usual.
class TildeColours {
 public:
  explicit TildeColours(DoorKit& kit)
      : kit_(kit), back_on_exit_(kit, [&kit] { kit.set_colour_delimiter(kDefaultColourDelimiter); }) {
    kit_.set_colour_delimiter(kTilde);
  }
  ~TildeColours() { kit_.set_colour_delimiter(kDefaultColourDelimiter); }
  // Copying is deleted so that each scope resets the delimiter from one object only.
  TildeColours(const TildeColours&) = delete;
  TildeColours& operator=(const TildeColours&) = delete;

 private:
  DoorKit& kit_;
  ExitHook back_on_exit_;
};

// ---- the texts, as the windowed screen and the plain one share them ----
constexpr std::string_view kExplanation1 =
    "   ~Bright Green~If you want to use ~Red~C~Blue~O~Bright White~L~Yellow~O~Cyan~R~MAGENTA~S~Bright Green~ in "
    "your messages, just enclose the ";
constexpr std::string_view kExplanation2 =
    " ~bright green~following color names in back-quotes (e.g. `red`) within your message.";
constexpr std::string_view kExplanation3 =
    "  ~bright green~To use the background colors or modifiers, use the following format";
constexpr std::string_view kExplanation4 = "          ~Bright green~`[Modifier] [Foreground] on [Modifier] [Background]`.";
constexpr const char* kHeading = "`bright green`%-25s";
// %-10s pads each name to ten columns, so three names fill 30 and the rows line up; each name is
// printed in a colour of its own.
constexpr const char* kForeground1 = "`bright Black`%-10s`Blue`%-10s`Green`%-10s``";
constexpr const char* kForeground2 = "`Cyan`%-10s`red`%-10s`Magenta`%-10s``";
constexpr const char* kForeground3 = "`brown`%-10s`white`%-10s`yellow`%-10s``";
constexpr const char* kBackground1 = "`white on black`%-10s`white on blue`%-10s`white on green`%-10s``";
constexpr const char* kBackground2 = "`white on Cyan`%-10s`white on red`%-10s`white on Magenta`%-10s``";
// The third background row has two slots, so it is printed with two names.
constexpr const char* kBackground3 = "`white on brown`%-10s`black on white`%-10s``";
constexpr std::string_view kModifiersHeading = "`bright green`Color Modifiers";
constexpr std::string_view kModifiers =
    "  `Bright green`Bright    `Dark green`Dark    `Green on Flashing`Flashing``";
// A tilde code, so the examples heading is printed only while TildeColours is in force.
constexpr const char* kExamplesHeading = "~bright green~%-20s";
constexpr std::string_view kExamples1 =
    "~blue on grey~`Blue on grey`~~ ~bright red on blue~`Bright red on blue`~~";
constexpr std::string_view kExamples2 = "  ~bright white on flashing red~`Bright white on flashing red`~~";
constexpr std::string_view kAnyKey = "`dark green`< `bright green`Press any key to continue`dark green` >";
constexpr std::string_view kPlainTitle =
    "`Bright Green`Color Help Screen\n\r `Dark Green`(Note: you may not be able to see colors, but others will)\n\r";
constexpr std::string_view kLineEnd = "\n\r";

void print_at(DoorKit& kit, int row, int col, std::string_view text) {
  kit.set_cursor(row, col);
  kit.print(text);
}

// Windowed layout: the explanation on rows 3 to 6, the headings on row 9, the colour rows on 10 to
// 12 with foregrounds from column 5 and backgrounds from column 40, modifiers and examples on rows
// 14 to 16 and the key prompt on row 18; the window is removed after the key.
void windowed_colour_help(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  const WindowHandle window = kit.window_create(3, 2, 77, 19, "Color Help Screen", 2, 10, 2);
  {
    TildeColours tilde(kit);
    print_at(kit, 3, 5, kExplanation1);
    print_at(kit, 4, 5, kExplanation2);
    print_at(kit, 5, 5, kExplanation3);
    print_at(kit, 6, 5, kExplanation4);
  }
  kit.set_cursor(9, 12);
  kit.printf(kHeading, "Foreground Colors");
  kit.set_cursor(9, 47);
  kit.printf(kHeading, "Background Colors");
  kit.set_cursor(10, 5);
  kit.printf(kForeground1, "  Black", "  Blue", "  Green");
  kit.set_cursor(10, 40);
  kit.printf(kBackground1, "  Black", "  Blue", "  Green");
  kit.set_cursor(11, 5);
  kit.printf(kForeground2, "  Cyan", "  Red", "  Magenta");
  kit.set_cursor(11, 40);
  kit.printf(kBackground2, "  Cyan", "  Red", "  Magenta");
  kit.set_cursor(12, 5);
  kit.printf(kForeground3, "  Brown", "  White", "  Yellow");
  kit.set_cursor(12, 40);
  kit.printf(kBackground3, "  Brown", "  White");
  print_at(kit, 14, 12, kModifiersHeading);
  print_at(kit, 15, 5, kModifiers);
  {
    TildeColours tilde(kit);
    kit.set_cursor(14, 49);
    kit.printf(kExamplesHeading, "Some Examples");
    print_at(kit, 15, 40, kExamples1);
    print_at(kit, 16, 40, kExamples2);
  }
  print_at(kit, 18, 25, kAnyKey);
  kit.get_key(true);
  kit.window_remove(window);
}

// Prints the same texts as plain lines for callers without ANSI, ending with a pause rather than a
// key wait inside a window.
void plain_colour_help(Visit& visit) {
  DoorKit& kit = visit.kit;
  kit.print(kPlainTitle);
  {
    TildeColours tilde(kit);
    for (std::string_view line : {kExplanation1, kExplanation2, kExplanation3, kExplanation4}) {
      kit.print(line);
      kit.print(kLineEnd);
    }
  }
  // The line end inside the heading's argument is padded too.
  kit.printf(kHeading, "Foreground Colors\n\r");
  kit.printf(kForeground1, "  Black", "  Blue", "  Green");
  kit.print(kLineEnd);
  kit.printf(kForeground2, "  Cyan", "  Red", "  Magenta");
  kit.print(kLineEnd);
  kit.printf(kForeground3, "  Brown", "  White", "  Yellow");
  kit.print(kLineEnd);
  kit.printf(kHeading, "Background Colors");
  kit.printf(kBackground1, "  Black", "  Blue", "  Green");
  kit.print(kLineEnd);
  kit.printf(kBackground2, "  Cyan", "  Red", "  Magenta");
  kit.print(kLineEnd);
  kit.printf(kBackground3, "  Brown", "  White");
  kit.print(kLineEnd);
  kit.print(kModifiersHeading);
  kit.print(kModifiers);
  kit.print(kLineEnd);
  {
    TildeColours tilde(kit);
    kit.printf(kExamplesHeading, "Some Examples");
    kit.print(kExamples1);
    kit.print(kLineEnd);
    kit.print(kExamples2);
    kit.print(kLineEnd);
  }
  green_pause(visit);
}

}  // namespace

// The snapshot is taken before either layout, so the screen the caller was on, such as the mail
// form, comes back whichever layout ran.
void colour_help(Visit& visit) {
  const ScreenSnapshot saved = visit.kit.save_screen();
  if (visit.kit.has_ansi()) {
    windowed_colour_help(visit);
  } else {
    plain_colour_help(visit);
  }
  visit.kit.restore_screen(saved);
}

}  // namespace kes
