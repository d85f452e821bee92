/*
 * Checks the texts shown for the drive in two steps: a drive status is turned into a message type,
 * and a type together with the wanted disc picks a list of lines. The expected tables spell out
 * both mappings, so a changed word, line break or number fails by type or status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/screens/disc.h"

namespace {

// The list has no count: an empty string ends it. Types 0 and 42 must therefore still give a list
// that starts with that end mark, since the loop reads the first entry before it tests anything.
std::vector<std::string> lines(tDISC disc, int type) {
    std::vector<std::string> out;
    for (const char* const* l = getMultiDiscMessage(0, disc, type); (*l)[0]; ++l) out.push_back(*l);
    return out;
}

const std::string kSet = "\x93" "Wexley Reza + Wexley SOQD" "\x94" "-";

TEST(Messages, TableAsWritten) {
    using V = std::vector<std::string>;
    // The literal is split after the hex escape because a following f or e would be read as
    // another hex digit of it.
    const V coverOpen = {"Der Disc-Deckel ist ge\xF6" "ffnet.", "Bitte den Disc-Deckel schlie\xDF" "en,",
                         "um mit dem Spiel fortzufahren."};
    const V unreadable = {"Diese Game Disc kann nicht gelesen werden.", "Bitte lesen Sie", "die Bedienungsanleitung der",
                          "Konsole, um weitere", "Informationen zu erhalten."};
    const V fault = {"Ein Fehler ist aufgetreten.", "Bitte schalten Sie die", "Konsole aus und lesen",
                     "Sie die Bedienungsanleitung,", "um weitere Informationen zu erhalten."};
    const struct {
        int type;
        V first, second;
    } rows[] = {
        {1, coverOpen, coverOpen},
        {2, {"Bitte legen Sie die", kSet, "Disc 1 ein."}, {"Bitte legen Sie die", kSet, "Disc 2 ein."}},
        {3, {"Bitte legen Sie die", kSet, "Disc 1 ein."}, {"Bitte legen Sie die", kSet, "Disc 2 ein."}},
        {6,
         {"Bitte entfernen Sie die", kSet, "Disc 2 und legen Sie Disc 1 ein."},
         {"Bitte entfernen Sie die", kSet, "Disc 1 und legen Sie Disc 2 ein."}},
        {7, {"Best\xE4tigen"}, {"Best\xE4tigen"}},
        {8, {"W\xE4hlen"}, {"W\xE4hlen"}},
        {9, {"W\xE4hlen Sie ein Spiel aus."}, {"W\xE4hlen Sie ein Spiel aus."}},
        {4, unreadable, unreadable},
        {5, fault, fault},
        {10, {"Abbrechen"}, {"Abbrechen"}},
        {0, {}, {}},
        {42, {}, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(lines(DISC_FIRST, r.type), r.first) << "type " << r.type;
        EXPECT_EQ(lines(DISC_SECOND, r.type), r.second) << "type " << r.type;
    }
}

// Each pair is status, then type. Status 5 gives type 1, the open cover text, while 0, 1, 2 and 8
// give type 0, whose list is empty.
TEST(Messages, DriveStatusToType) {
    const int table[][2] = {{-1, 5}, {4, 2}, {5, 1}, {6, 3}, {7, 6}, {11, 4}, {0, 0}, {1, 0}, {2, 0}, {8, 0}};
    for (const auto& r : table) EXPECT_EQ(DriveStatusToMessage(r[0]), r[1]) << r[0];
}

}  // namespace
