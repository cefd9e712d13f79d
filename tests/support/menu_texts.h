// What the caller sees of the main menu and the town menu, row by row,
// as the menu tests compare it with the screen.
#pragma once

#include <string>
#include <vector>

namespace kes::test {

// Five rows of story come first, then the choices in two groups, each group followed by an empty
// string that stands for a blank row, and J)ourney back last.
inline const std::vector<std::string> kMainMenuRows = {
    "The battles have been raging between the realms for several months now,",
    "and they are taking their toll.  Many warriors have fallen, but others",
    "have learned to excell in this time of darkness.  Your realm is among",
    "those seeking dominance, but it will take mighty warriors working",
    "together to bring this land under the control of your realm!",
    "B)ank courier",
    "F)ind an enemy to battle!",
    "S)end a message",
    "T)alk with the Trader",
    "V)isit with the locals",
    "",
    "C)heck your inventory",
    "L)ist all Inter-BBS warriors",
    "N)ew Telegram",
    "O)thers on-line now",
    "Q)uick heal",
    "R)ecall the names of the top warriors",
    "W)arriors in your realm",
    "Y)our information",
    "",
    "J)ourney back",
};

// Same form as the main menu: five rows of story, a blank row, six choices, another blank row, and
// W)alk back last.
inline const std::vector<std::string> kTownMenuRows = {
    "You walk into the small town and are amazed by how light-hearted the mood",
    "of the patrons is.  It is almost like they do not realize that the great",
    "war is being fought throughout all of the realms. Or they have",
    "simply grown accustomed to the constant fighting.  Either way, it is",
    "a refreshing change.",
    "",
    "A)lliances",
    "L)isten to the young woman",
    "F)ind a terrorist",
    "G)o to the church",
    "T)alk with a Scribe",
    "V)isit the conjurer",
    "",
    "W)alk back",
};

}  // namespace kes::test
