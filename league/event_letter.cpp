/*
 * Turns an ordinary league message whose text is an event code into the letter the receiver reads.
 * The code is looked up ignoring letter case. Its conversions then turn the message's delta
 * fields, which arrive as percentages, into amounts of the caller's own statistics, with a special
 * rule for two codes. The letter's placeholders are filled from the realm and the message's
 * sender, and the sender becomes the code's signer. All arithmetic is done in double, and each
 * result is truncated toward zero and clamped by held_to.
 */
#include "league/event_letter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "shell/doorkit/text_case.h"

namespace kes {

namespace {

// NaN gives 0. Other values are truncated toward zero and then clamped to T's range: 40000.7 as
// int16_t gives 32767, and -3.9 gives -3.
template <typename T>
T held_to(double value) {
  if (std::isnan(value)) return 0;
  const double low = std::numeric_limits<T>::min();
  const double high = std::numeric_limits<T>::max();
  return static_cast<T>(std::clamp(std::trunc(value), low, high));
}

// What a code does to one field: nothing, a share of the caller's value, or
// the loss of such a share.
enum class Share : std::uint8_t { Keep, Gain, Loss };

// The fields a code converts, in the letter's table order.
struct Conversions {
  // Keep leaves the message's value exactly as it arrived; only Gain and Loss rewrite a field.
  Share bank = Share::Keep;
  Share gems = Share::Keep;
  Share defense = Share::Keep;
  Share strength = Share::Keep;
  Share charm = Share::Keep;
  Share hit_points = Share::Keep;
  Share max_hit_points = Share::Keep;
};

// CleanCap limits hit point gains to kCleanCap. Metallurgy replaces the bank delta with a share of
// the caller's bank plus an amount based on level.
enum class Extra : std::uint8_t { None, CleanCap, Metallurgy };

// A letter's text: "{R}" stands for the sender's realm, "{N}" for the
// sender's name, "\n" for the letter's line end.
struct EventCode {
  // Compared against the message's whole text, ignoring letter case; a text with anything around
  // the code matches nothing.
  std::string_view code;
  Conversions conversions;
  Extra extra;
  std::string_view letter;
  // Replaces each "\n" of letter, so the battle result letters end their lines in CR LF and the
  // others in LF CR.
  std::string_view line_end;
  // Becomes the message's sender name once the letter has been written.
  std::string_view signer;
};

constexpr std::string_view kLfCr = "\n\r";
constexpr std::string_view kCrLf = "\r\n";
// Short names used in the table's designated initializers; a field left out there stays Keep.
constexpr Share G = Share::Gain;
constexpr Share L = Share::Loss;

// Compared in this order; the first equal code wins.
constexpr std::array<EventCode, 27> kEventCodes{{
    {"SPOILS", {}, Extra::None,
     "I have brought back gold and gems from our great attack on\n{R}!  I hope you will find the "
     "victory promising.\nThese spoils come from killing {N}!  This is your\nportion of the loot.\n\n"
     "I look forward to serving your realm again.\n",
     kLfCr, "Military Soldier"},
    {"MSRUN", {}, Extra::None,
     "I have brought some news from our bloody attack on\n{R}!  {N} succeeded in running away,\n"
     "but we did get the gold!\n\nNext time we will try to hunt them down.\n",
     kLfCr, "Military Soldier"},
    {"MSLOST", {}, Extra::None,
     "I have brought bad news from our great attack on\n{R}!  I hope you will not find this "
     "information to\ndisturbing.  {N} succeeded in killing our soldier!\nA larger soldier will be "
     "used next time.\n",
     kLfCr, "Military Soldier"},
    {"MNSTSPOILS", {}, Extra::None,
     "I have brought you gold and gems from the monster attack on\n{N}!  I hope you find the kill "
     "pleasing.\n\nI look forward to serving you again.\n",
     kLfCr, "Doderiro"},
    {"MNSTRUN", {}, Extra::None,
     "I have brought some news from the monster attack on\n{N}!  {N} succeeded in running away,\n"
     "but we did get the gold!\n\nNext time a larger monster might be able to win.\n",
     kLfCr, "Doderiro"},
    {"MNSTLOST", {}, Extra::None,
     "I have brought bad news from your monster attack on\n{N}!  I hope you will not find this "
     "information to\ndisturbing.  {N} succeeded in killing the monster!\nYou should send a larger "
     "monster next time.\n",
     kLfCr, "Doderiro"},
    {"LOST", {}, Extra::None,
     "`bright cyan`{N}`cyan` attempted to kill you, but was simply not up to the\ntask at hand.  "
     "After your victory, you took all of the gold and\ngems from the lifeless body.  You also "
     "gained experience for your\nglorious victory and have brought honor to your realm!\n",
     kCrLf, "Battle Results"},
    {"WON", {}, Extra::None,
     "`bright cyan`{N}`cyan` has slain you in a disastrous battle!  Your slayer\nremoved all of "
     "your gold and gems from your lifeless body!\nYou have brought disgrace to your realm!\n",
     kCrLf, "Battle Results"},
    {"RUNAWAY", {}, Extra::None,
     "`bright cyan`{N}`cyan` has attacked you, but felt the need to run from\nyour mighty "
     "presence.  Perhaps next time, the coward will finish the\nbattle.  Soon, the mention of your "
     "name will cause your enemies\nto flee as this one has!\n",
     kCrLf, "Battle Results"},
    {"RAINFIRE", {.bank = L, .gems = L}, Extra::None,
     "You will not believe what has happened while you were gone!\nGreat red clouds seemed to "
     "cover our land striking terror\ninto the hearts of our citizens, but the events that\noccured "
     "next were horrifying.  Fire rained from these\nclouds and destroyed much of our town.  I am "
     "collecting a\nspecial tax to help us rebuild the town.  Also, our spy in\n`bright cyan`{R}"
     "`cyan` has reported that the citizens there are pleased\nabout our misfortunes!  We must "
     "teach them a lesson.\n",
     kLfCr, "Tax Assesor"},
    {"HOPE", {.gems = G, .strength = G}, Extra::None,
     "`bright cyan`{N}`cyan` sent me from the great realm of \n`bright cyan`{R}`cyan` and am here "
     "to\nhelp your realm gain hope for the battles ahead.  May you\nlive long and well, may you "
     "grow in power, may your wealth\nincrease and may you never forget to honor your allies.\n",
     kLfCr, "Apprentice"},
    {"LIFTCURSE", {.defense = G, .charm = G}, Extra::None,
     "`bright cyan`{N}`cyan` asked me to travel from \n`bright cyan`{R}`cyan` to help you.  "
     "Whether\nyou are aware of it or not.  There is a curse covering your\nrealm and I have been "
     "paid to help lift it.  Do not forget\nto help your allies when they are in need of the "
     "favor.\n",
     kLfCr, "Sorceress"},
    {"MIRACLE1", {.bank = G, .gems = G}, Extra::None,
     "It is truly a miracle.  The skies cleared up, the sun shone\nthrough and revealed to our "
     "elders a great treasure.  They\ndecided it must be shared between all of our citizens.\n"
     "Enjoy your gift from the heavens and be sure to share it with\nour allies.\n",
     kLfCr, "Squire"},
    {"PLAGUE", {.strength = L, .charm = L}, Extra::None,
     "A great plague has stricken our land.  The harsh environment\nhas led to starvation among "
     "the peasants and weakened the\nwarriors of our realm.  Many in our realm speak of seeking\n"
     "revenge on `bright cyan`{R}`cyan`, but it is unknown how\n this plague came about.\nPerhaps "
     "`grey`Doderiro`cyan` can help us.\n",
     kLfCr, "Magistrate"},
    {"MIRACLE2", {.strength = G, .charm = G}, Extra::None,
     "I can not beleive it, a miracle has occured while you were\naway.  One of the nurses was "
     "inspired to mix this potion,\nbut she can not remember how she made it.  We have shared it\n"
     "among all of our citizens and this was left for you.\n",
     kLfCr, "Nurse Maid"},
    {"INFECT", {.hit_points = L, .max_hit_points = L}, Extra::None,
     "It appears that a great sickness has stricken you.\nI believe the one called `bright cyan`{N}"
     " `cyan`is responsible for your pain,\nbut you may take comfort in knowing that I can return "
     "the\nfavor.  If you are willing to pay the price.\n",
     kLfCr, "Doderiro"},
    {"ASSAULT", {.hit_points = L}, Extra::None,
     "We need to hire more guards for this realm, the number\nof attacks has been increasing ever "
     "since the scum at\n`bright cyan`{R} `cyan`have been allowing bandits to stay there.\nI have "
     "cleaned your wounds, but you will need to see\na healer if you want to battle today.\n",
     kCrLf, "Medic"},
    {"ROB", {.bank = L}, Extra::None,
     "I am sorry to inform you of this, but it seems that\nyour bank account has been robbed.  You "
     "may be interested\nto know that `bright cyan`{N} `cyan`made a deposit shortly after the theft "
     "was discovered.\n",
     kLfCr, "Bank Courier"},
    {"MIRACLE5", {.bank = G}, Extra::None,
     "I am sorry to inform you that a distant relative of yours\nhas passes away.  However, I have "
     "been told you were the only\nheir.  So, we deposited the remaining gold from that account\n"
     "to your personal account.  I am sorry for your loss.\n",
     kLfCr, "Bank Courier"},
    {"POISON", {.defense = L, .hit_points = L}, Extra::None,
     "Seems you have been drinking to much of the local water\nlately.  Everyone in the town is "
     "complaining of fatigue and\nloss of strength.  If you ask me, it was `bright cyan`{N}`cyan`\n"
     "at `bright cyan`{R}`cyan` that did this to our water.\nYou'll be better in no time.\n",
     kLfCr, "Dr. Zizov"},
    {"MIRACLE3", {.defense = G, .hit_points = G}, Extra::None,
     "A miracle has occured!  Our water became perfectly clean\nand tasted heavenly.  I bottled "
     "some for you, please drink\nit and feel the effects of this most holy water.\n",
     kLfCr, "Peasant Girl"},
    {"BOMB", {.bank = L}, Extra::None,
     "It's horrible, the bank has been bombed and we have lost so\nmuch gold.  Who could do such a "
     "thing?  I bet it was those\nawful people at `bright cyan`{R}`cyan`!  Please make them pay "
     "for this!!\n",
     kLfCr, "Peasant"},
    {"MIRACLE4", {}, Extra::Metallurgy,
     "It must be a miracle.  The elders are arguing how it could\nhave happened, but we can enjoy "
     "our new wealth.  It seems\nthat one of the crazies was actually able to turn lead into\ngold "
     "for a while.  He then gave it to everyone in our Realm!\n",
     kLfCr, "Peasant"},
    {"CLEAN", {.hit_points = G, .max_hit_points = G}, Extra::CleanCap,
     "Isn't it wonderful, those people from `bright cyan`{R}`cyan` paid\nto have our town cleaned "
     "up.  It has done wonders for our\nhealth.  Can't you feel the difference?\n",
     kLfCr, "Peasant Boy"},
    {"DONATE", {.bank = G}, Extra::None,
     "The great citizens of `bright cyan`{R}`cyan` have given us\na rather large donation.  We "
     "should do something nice for\nthem in return.\n",
     kLfCr, "Older Lady"},
    {"EXORCISM", {.defense = G, .charm = G}, Extra::None,
     "The good souls at `bright cyan`{R}`cyan` paid to have an exorcism\ndone on our town.  With "
     "all of the evil spirits removed \nI just feel so much prettier.\n",
     kLfCr, "Maiden"},
    {"SENDFOOD", {.charm = G, .hit_points = G}, Extra::None,
     "We really need to retun something to `bright cyan`{R}`cyan`.  They\nsent over such fresh "
     "food and these beautiful clothes.\nWe simply must repay them!\n",
     kLfCr, "Nun"},
}};

// The first match wins, and nullptr makes write_event_letter leave the message alone.
const EventCode* find_event_code(std::string_view text) {
  for (const EventCode& code : kEventCodes) {
    if (equal_ignoring_case(text, code.code)) return &code;
  }
  return nullptr;
}

// The letter with the names put in once: a name that holds "{N}" stays as
// it is.
std::string fill_letter(const EventCode& code, std::string_view realm, std::string_view name) {
  std::string out;
  const std::string_view letter = code.letter;
  // i += 2 together with the loop's ++i steps past all three characters of a placeholder. Inserted
  // text is never scanned again, so a "{N}" inside a name stays as it is. Near the end, compare
  // checks only the characters that remain, so a trailing "{R" does not match.
  for (std::size_t i = 0; i < letter.size(); ++i) {
    if (letter.compare(i, 3, "{R}") == 0) {
      out += realm;
      i += 2;
    } else if (letter.compare(i, 3, "{N}") == 0) {
      out += name;
      i += 2;
    } else if (letter[i] == '\n') {
      out += code.line_end;
    } else {
      out += letter[i];
    }
  }
  return out;
}

// The field holds a percentage on the way in. With own 200 and field 15, a Gain gives 30 and a
// Loss gives -30.
void convert(std::int16_t& field, Share share, std::int16_t own) {
  if (share == Share::Gain) field = percent_of(own, field);
  if (share == Share::Loss) field = percent_of(-std::int64_t{own}, field);
}

void convert(std::int32_t& field, Share share, std::int32_t own) {
  if (share == Share::Gain) field = percent_of_long(own, field);
  // own is widened to 64 bits before negation, so -2147483648 negates without overflowing int32_t.
  if (share == Share::Loss) field = percent_of_long(-std::int64_t{own}, field);
}

// A gain cut so that `own` reaches at most the cap; a cut never makes a
// loss of a gain (a caller already above the cap gains nothing).
std::int16_t cut_to_cap(std::int16_t amount, std::int16_t own) {
  // Worked in 32 bits, so own near -32768 cannot overflow. With own 10 below the cap and an amount
  // of 25, the result is 10.
  const std::int32_t room = std::max<std::int32_t>(0, kCleanCap - std::int32_t{own});
  return static_cast<std::int16_t>(std::min<std::int32_t>(amount, room));
}

void convert_fields(const EventCode& code, LeagueMessage& m, const PlayerRecord& caller) {
  const Conversions& c = code.conversions;
  convert(m.bank_delta, c.bank, caller.bank_gold);
  convert(m.gems_delta, c.gems, caller.gems);
  convert(m.defense_delta, c.defense, caller.defense);
  convert(m.strength_delta, c.strength, caller.strength);
  convert(m.charm_delta, c.charm, caller.charm);
  convert(m.hit_points_delta, c.hit_points, caller.hit_points);
  convert(m.max_hit_points_delta, c.max_hit_points, caller.max_hit_points);
  if (code.extra == Extra::CleanCap) {
    // Each cap is applied after the percentage conversion, measured against the caller's matching
    // statistic.
    m.max_hit_points_delta = cut_to_cap(m.max_hit_points_delta, caller.max_hit_points);
    m.hit_points_delta = cut_to_cap(m.hit_points_delta, caller.hit_points);
  }
  if (code.extra == Extra::Metallurgy) {
    // Only MIRACLE4 uses this, and its bank field is Keep, so bank_delta still holds the message's
    // raw percentage. With bank 1000, a delta of 5 and level 3, the result is 50 + 30 = 80.
    m.bank_delta = held_to<std::int32_t>(double(caller.bank_gold) * (double(m.bank_delta) / 100.0) +
                                         10.0 * caller.level);
  }
}

}  // namespace

// f / 100 is computed first, in double: v 250 and f 10 give 25, and anything beyond int16_t's
// range is clamped.
std::int16_t percent_of(std::int64_t v, std::int32_t f) {
  return held_to<std::int16_t>(double(v) * (double(f) / 100.0));
}

std::int32_t percent_of_long(std::int64_t v, std::int32_t f) {
  return held_to<std::int32_t>(double(v) * (double(f) / 100.0));
}

bool write_event_letter(LeagueMessage& message, const PlayerRecord& caller,
                        std::string_view sender_realm) {
  // Any other action leaves the message untouched and returns false.
  if (message.action != kActionOrdinary) return false;
  const EventCode* code = find_event_code(message.text);
  if (code == nullptr) return false;
  convert_fields(*code, message, caller);
  // The letter must be filled before sender_name is overwritten on the next line, because "{N}"
  // takes the original sender's name.
  message.text = fill_letter(*code, sender_realm, message.sender_name);
  message.sender_name = std::string(code->signer);
  return true;
}

}  // namespace kes
