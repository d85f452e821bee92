/*
 * Maps names to NPC types and types to the functions that create and destroy them. Three tables
 * are built on first use: creators by type, types by brain name, and types by model name.
 * PrepTypeTable must run before NPCTypeForModel can match anything, since it fills in the hashes
 * that the lookup compares. A type is four characters packed into an integer, first character
 * highest, and it is the key that links the name tables to the creator table.
 */
#include "game/npc/zNPCTypes.h"

#include <string>
#include <vector>

#include "engine/util/xString.h"
#include "game/bosses/zNPCBoss.h"
#include "game/enemies/zNPCTiki.h"
#include "game/enemies/zNPCTypeAmbient.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/enemies/zNPCTypeVroonex.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCSentry.h"
#include "game/npc/zNPCTest.h"

namespace {

// The array size of 5 admits only four characters and their terminator, so a tag of another length
// does not compile.
constexpr int32_t T(const char (&s)[5]) { return xFactoryTypeId(s); }

struct Family {
    XGOFCreator create;
    XGOFDestroyer destroy;
};
constexpr Family kCommon{ZNPC_Create_Common, ZNPC_Destroy_Common};
constexpr Family kAmbient{ZNPC_Create_Ambient, ZNPC_Destroy_Ambient};
constexpr Family kVillager{ZNPC_Create_Villager, ZNPC_Destroy_Villager};
constexpr Family kRobot{ZNPC_Create_Robot, ZNPC_Destroy_Robot};
constexpr Family kTest{ZNPC_Create_Test, ZNPC_Destroy_Test};
constexpr Family kTiki{ZNPC_Create_Tiki, ZNPC_Destroy_Tiki};
constexpr Family kVroonex{ZNPC_Create_Vroonex, ZNPC_Destroy_Vroonex};
constexpr Family kSubBoss{ZNPC_Create_SubBoss, ZNPC_Destroy_SubBoss};
constexpr Family kBoss{ZNPC_Create_Boss, ZNPC_Destroy_Boss};
constexpr Family kSentry{ZNPC_Create_Sentry, ZNPC_Destroy_Sentry};

std::vector<XGOFTypeInfo> buildTypeTable() {
    std::vector<XGOFTypeInfo> rows;
    auto add = [&](int32_t id, const Family& f) { rows.push_back({id, f.create, f.destroy}); };
    auto range = [&](const char* prefix, const char* indices, const Family& f) {
        // Adds one row for each character of indices as the fourth character of the tag: "NTA"
        // with "01234" gives NTA0 to NTA4, the first being 0x4E544130. The uint8_t casts stop a
        // negative char from spreading its sign over the other bytes. The order of the characters
        // affects only the order of the rows.
        for (const char* c = indices; *c; ++c)
            add(int32_t((uint32_t(uint8_t(prefix[0])) << 24) | (uint32_t(uint8_t(prefix[1])) << 16) |
                        (uint32_t(uint8_t(prefix[2])) << 8) | uint8_t(*c)),
                f);
    };
    add(T("NT01"), kCommon);
    add(T("NTS0"), kAmbient);
    add(T("NTS1"), kVillager);
    add(T("NTS2"), kRobot);
    add(T("NTS4"), kTest);
    // Past 9 the index runs on through the character set, so the tenth entry is ':' and the
    // letters start after '@'.
    range("NTF", "0123456789:;<=>?@ABCDEFGHIJKL", kVillager);
    range("NTA", "01234", kAmbient);
    range("NTT", "01234", kTiki);
    range("NTR", "0123456789:;<=?>@", kRobot);
    add(T("NTD0"), kVroonex);
    range("NTH", "102", kSubBoss);
    range("NTB", "01234", kBoss);
    // The demo scene's own NPC.
    add(kNPCTypeSentry, kSentry);
    // The table is handed out as a bare pointer without a count, so this zero row is what marks
    // its end. New types must be added above it.
    rows.push_back({0, nullptr, nullptr});
    return rows;
}

struct NameRow {
    std::string name;
    int32_t type;
    uint32_t hash;
};

// Declared ahead because buildBrainTable uses it. It reads exactly four characters without
// checking, so a null or shorter tag must not reach it.
int32_t typeOf(const char* t);

std::vector<NameRow> buildBrainTable() {
    const std::pair<const char*, const char*> rows[] = {
        {"NPC_TYPE_UNKNOWN", nullptr}, {"NPC_TYPE_BASIC", "NT00"}, {"NPC_TYPE_COMMON", "NT01"},
        {"NPC_TYPE_AMBIENT", "NTS0"}, {"NPC_TYPE_VILLAGER", "NTS1"}, {"NPC_TYPE_ROBOT", "NTS2"},
        {"NPC_TYPE_BOSS", "NTS3"}, {"NPC_TYPE_TEST", "NTS4"}, {"NPC_TYPE_BADGUY", "NTS5"},
        {"NPC_TYPE_JELLYPINK", "NTA0"}, {"NPC_TYPE_JELLYBLUE", "NTA1"}, {"NPC_TYPE_KINGDRELLMAR", "NTA2"},
        {"NPC_TYPE_TIKI_WOOD", "NTT0"}, {"NPC_TYPE_TIKI_LOVEY", "NTT1"}, {"NPC_TYPE_TIKI_QUIET", "NTT2"},
        {"NPC_TYPE_TIKI_THUNDER", "NTT3"}, {"NPC_TYPE_TIKI_STONE", "NTT4"}, {"NPC_TYPE_FISH", "NTF0"},
        {"NPC_TYPE_BALLOONBOY", "NTF7"}, {"NPC_TYPE_GORVY", "NTF8"}, {"NPC_TYPE_YARVISH", "NTF9"},
        {"NPC_TYPE_KESSRABIKINI", "NTF="}, {"NPC_TYPE_KESSRANPC", "NTF>"}, {"NPC_TYPE_ORLNPC", "NTF?"},
        {"NPC_TYPE_VUBNPC", "NTF@"}, {"NPC_TYPE_GRUTTNPC", "NTFA"}, {"NPC_TYPE_MRCLATTOCK", "NTFB"},
        {"NPC_TYPE_MSBRELL", "NTFC"}, {"NPC_TYPE_PLOR", "NTFE"}, {"NPC_TYPE_NEWSFISH", "NTFF"},
        {"NPC_TYPE_MOTORIST", "NTFH"}, {"NPC_TYPE_QUORMANCHAIR", "NTFI"}, {"NPC_TYPE_QUORMAN", "NTFJ"},
        {"NPC_TYPE_WORM", "NTFL"}, {"NPC_TYPE_HAMMER", "NTR0"}, {"NPC_TYPE_HAMSPIN", "NTR1"},
        {"NPC_TYPE_VOSHVOSH", "NTR2"}, {"NPC_TYPE_GLOVE", "NTR3"}, {"NPC_TYPE_MONSOON", "NTR4"},
        {"NPC_TYPE_SLEEPY", "NTR5"}, {"NPC_TYPE_ARFDOG", "NTR6"}, {"NPC_TYPE_ARFARF", "NTR7"},
        {"NPC_TYPE_CHUCK", "NTR8"}, {"NPC_TYPE_PIPSY", "NTR9"}, {"NPC_TYPE_TUBESLAVE", "NTR:"},
        {"NPC_TYPE_SLICK", "NTR;"}, {"NPC_TYPE_FODDER", "NTR<"}, {"NPC_TYPE_FODBOMB", "NTR="},
        {"NPC_TYPE_CHOMPER", "NTR?"}, {"NPC_TYPE_FODBZZT", "NTR>"}, {"NPC_TYPE_CRITTER", "NTR@"},
        {"NPC_TYPE_VROONEX", "NTD0"}, {"NPC_TYPE_VORLAG", "NTH0"}, {"NPC_TYPE_SKARVEL", "NTH1"},
        {"NPC_TYPE_PRAWN", "NTH2"}, {"NPC_TYPE_BOSSKESSRA", "NTB0"}, {"NPC_TYPE_BOSSORL", "NTB1"},
        {"NPC_TYPE_BOSS_WX1", "NTB2"}, {"NPC_TYPE_BOSSVUBBY", "NTB3"}, {"NPC_TYPE_BOSSGRUBBET", "NTB4"},
        {"NPC_TYPE_BADGUYMEDIUM", "NBG0"}, {"NPC_TYPE_NOMORE", "NBG1"}, {"NPC_TYPE_FORCE", nullptr},
    };
    std::vector<NameRow> out;
    // A null tag gives type 0 instead of going to typeOf. The hash stays 0 until PrepTypeTable
    // fills it in.
    for (const auto& [name, type] : rows) out.push_back({name, type ? typeOf(type) : 0, 0});
    return out;
}

// "NTR0" becomes 0x4E545230, the same packing that range uses in buildTypeTable, so the ids of the
// two tables can be compared directly.
int32_t typeOf(const char* t) {
    return int32_t((uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
                   uint8_t(t[3]));
}

std::vector<NameRow> buildModelTable() {
    std::vector<NameRow> out;
    auto add = [&](const char* type, const std::string& name) { out.push_back({name, typeOf(type), 0}); };
    // The generic villager fish.
    for (char letter = 'a'; letter <= 'j'; ++letter) {
        // The letter alone picks the type, whatever the place or number in the name: b and d give
        // NTF5, c, e and g give NTF2, and the other five give NTF1.
        const char* type = (letter == 'b' || letter == 'd')                    ? "NTF5"
                           : (letter == 'c' || letter == 'e' || letter == 'g') ? "NTF2"
                                                                                : "NTF1";
        const std::string fish = std::string("fish_") + letter;
        // Most letters yield 16 names: the plain one, three numbered ones and three for each of
        // four places, such as fish_a_beach_bind01. The letter h has no camp set but four extra
        // names, which makes 17.
        add(type, fish + "_bind");
        for (int n = 1; n <= 3; ++n) add(type, fish + "_bind0" + char('0' + n));
        for (const char* place : {"beach", "camp", "yd", "snow"}) {
            // Wrapping place in std::string compares the text; comparing two char pointers would
            // compare addresses.
            if (letter == 'h' && std::string(place) == "camp") continue;
            for (int n = 1; n <= 3; ++n) add(type, fish + "_" + place + "_bind0" + char('0' + n));
        }
        if (letter == 'h') {
            add(type, "fish_h_ranger_bind01");
            // The std::string must come first, because adding a char to a literal would move the
            // pointer instead of appending.
            for (int n = 1; n <= 3; ++n) add(type, std::string("fish_h_yd02_bind0") + char('0' + n));
        }
    }
    const std::pair<const char*, const char*> rows[] = {
        {"NTR<", "robot_0a_fodder_bind"}, {"NTR=", "robot_0a_bomb_bind"}, {"NTR?", "robot_0a_chomper_bind"},
        {"NTR>", "robot_0a_bzzt_bind"}, {"NTR0", "ham_bind"}, {"NTR1", "hamspin_bind"},
        {"NTR2", "robot_vosh_bind"}, {"NTR3", "y_fist_bind"}, {"NTR4", "robot_4a_monsoon_bind"},
        {"NTR5", "robot_sleepy-time_bind"}, {"NTR6", "robot_arf_dog_bind"}, {"NTR7", "robot_arf_bind"},
        {"NTR8", "robot_chuck_bind"}, {"NTR9", "pipsy_bind"}, {"NTR:", "pipsy_slave_bind"},
        {"NTR;", "robot_9a_bind"},
    };
    for (const auto& [type, name] : rows) add(type, name);
    for (char c = 'a'; c <= 'z'; ++c) add("NTR@", std::string("critter_") + c + "_bind");
    const std::pair<const char*, const char*> more[] = {
        {"NTD0", "vroonexator1000_bind"}, {"NTH1", "skarvel_bind"}, {"NTH0", "vorlag_bind"},
        {"NTH2", "prawn_bind"}, {"NTB0", "boss_ke_bind"}, {"NTB1", "boss_orlup_bind"},
        {"NTB2", "boss_wx_muscle_bind"}, {"NTB3", "boss_wx_body_bind"}, {"NTB4", "grubbet_boss_bind"},
        {"NTT0", "tiki_wooden_bind"}, {"NTT1", "tiki_lovey_dovey_bind"}, {"NTT2", "tiki_shhhh_bind"},
        {"NTT3", "tiki_thunder_bind"}, {"NTT4", "tiki_stone_bind"}, {"NTA0", "jellyfish_pink_bind"},
        {"NTA1", "jellyfish_blue_bind"}, {"NTA2", "king_drellmar_bind"}, {"NTA3", "mime_fish_bind"},
        {"NTA4", "cow_bind"}, {"NTF9", "yarvish_bind_01"}, {"NTF:", "yarvish_music_bind_01"},
        {"NTF;", "yarvish_bandaid_bind_01"}, {"NTF<", "skarvel_notsubboss_bind"}, {"NTFB", "mr_clattock_bind"},
        {"NTFC", "msbrell_bind"}, {"NTF8", "gorvy_bind"}, {"NTFE", "plorrin_bind"},
        {"NTF=", "kessra_bikini_bind"}, {"NTF>", "kessra_npc_bind"}, {"NTF?", "orlup_npc_bind"},
        {"NTF@", "wexley_npc_bind"}, {"NTFA", "grubbet_npc_bind"}, {"NTFA", "grubbet_bind"},
        {"NTFH", "motorist_bind"}, {"NTFL", "worm_bind"}, {"NTFJ", "quorla_man_bind"},
        {"NTFI", "quorla_man_chair_bind"}, {"NTFK", "crusk_boy_bind"}, {"NTFF", "newscaster_bind"},
        {"NTFG", "newscaster_tv_bind"}, {"NTFD", "pellick_lobster_bind"}, {"NTF3", "oldfish_A_bind"},
        {"NTF3", "oldfish_B_bind"}, {"NTF4", "oldfish_C_bind"}, {"NTF7", "fish_d_balloon_kid_bind"},
        {"NTF0", "fish_h_fried_bind"},
    };
    // Several names may share a type, as the two NTFA rows do. A repeated name would be different:
    // the lookup stops at the first match, so the later row would never be reached.
    for (const auto& [type, name] : more) add(type, name);
    // The demo scene's own NPC.
    out.push_back({kNPCSentryModelName, kNPCTypeSentry, 0});
    return out;
}

// Being local statics, the tables are built at the first call, so code that runs during static
// initialisation can use them too. The row vectors are not resized afterwards, which keeps the
// pointer from zNPCTypes_TypeTable valid.
std::vector<XGOFTypeInfo>& typeTable() {
    static std::vector<XGOFTypeInfo> rows = buildTypeTable();
    return rows;
}
std::vector<NameRow>& g_brainTable() {
    static std::vector<NameRow> rows = buildBrainTable();
    return rows;
}
std::vector<NameRow>& g_tbltype() {
    static std::vector<NameRow> rows = buildModelTable();
    return rows;
}

}  // namespace

const XGOFTypeInfo* zNPCTypes_TypeTable() { return typeTable().data(); }

// Until this has run the stored hashes are 0, and as the lookup skips a zero hash, each query
// falls through to kNPCTypeCommon. Running it again just writes the same values.
void PrepTypeTable() {
    for (NameRow& r : g_brainTable()) r.hash = xStrHash(r.name.c_str());
    for (NameRow& r : g_tbltype()) r.hash = xStrHash(r.name.c_str());
}

// The brain name takes precedence: the model is consulted only when brainHash is 0 or matches no
// row. A brain row without a tag still counts as a match, so NPC_TYPE_UNKNOWN returns 0 and
// neither the model nor the common type is tried.
int32_t NPCTypeForModel(uint32_t brainHash, uint32_t modelHash) {
    if (brainHash)
        for (const NameRow& r : g_brainTable())
            if (r.hash == brainHash) return r.type;
    if (modelHash)
        for (const NameRow& r : g_tbltype())
            if (r.hash == modelHash) return r.type;
    return kNPCTypeCommon;
}

int32_t zNPCTypes_ModelRowCount() { return int32_t(g_tbltype().size()); }
int32_t zNPCTypes_BrainRowCount() { return int32_t(g_brainTable().size()); }
