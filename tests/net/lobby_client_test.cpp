// Lobby client logic without a network: encoding, redirect resolution, reply parsing, the
// request fields of the protocol and the error texts.
#include <gtest/gtest.h>

#include "net/http.h"
#include "net/lobby_client.h"
#include "net/lobby_protocol.h"
#include "render/stroke_font.h"

namespace {

// Only letters, digits and -._~ pass through unchanged. Every other byte becomes % and two
// upper-case hex digits, one byte at a time even inside a multi-byte sequence. A space becomes
// %20, never +, and NUL and 0xFF bytes are encoded like any other.
TEST(LobbyUrlCodec, EncodeTable) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {"a b&c=\xC3\xA9", "a%20b%26c%3D%C3%A9"},
        {"-._~AZaz09", "-._~AZaz09"},
        {"+/%?#\n", "%2B%2F%25%3F%23%0A"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.in), c.want) << c.in;
}

// Decoding turns + into a space and accepts hex digits in either case. A % with fewer than two
// characters after it stays literal, as in "x%" and the trailing "%4". When two characters follow,
// both are always consumed even if they are not hex digits, so in "%zzq" the q is still the next
// byte.
TEST(LobbyUrlCodec, DecodeTable) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"a+b%41%4", "a bA%4"},
        {"%", "%"},
        {"%4", "%4"},
        {"x%", "x%"},
        {"%4z", std::string("\x04", 1)},
        {"%zz", std::string("\0", 1)},
        {"%zzq", std::string("\0q", 2)},
        {"%c3%A9", "\xC3\xA9"},
        {"%20%2B+", " + "},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.in), c.want) << c.in;
}

// All 256 byte values in one string, so every byte the encoder escapes must decode back to itself,
// NUL and bytes above 0x7F included.
TEST(LobbyUrlCodec, DecodeUndoesEncodeForEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(UrlDecode(UrlEncode(all)), all);
}

// Pairs are joined as key=value in the order given, separated by &, with key and value each
// encoded. No fields give an empty body, and an empty value still keeps its = sign.
TEST(LobbyForm, BodyKeepsFieldOrderAndEncodesBothSides) {
    EXPECT_EQ(FormBody({{"action", "poll"}, {"code", "K7QX2"}}), "action=poll&code=K7QX2");
    EXPECT_EQ(FormBody({}), "");
    EXPECT_EQ(FormBody({{"a b", "c&d"}, {"e", ""}}), "a%20b=c%26d&e=");
}

// A location starting with / keeps the scheme, host and port and replaces the path. URLs without a
// path or without a scheme get the location appended whole, as in "no-scheme/path" plus "/x"
// giving "no-scheme/path/x". A full URL or a relative path comes back unchanged.
TEST(LobbyRedirect, ResolveTable) {
    struct Case {
        std::string from, location, want;
    } cases[] = {
        {"https://lobby.example:8443/y/api.php", "/x/api.php", "https://lobby.example:8443/x/api.php"},
        {"http://127.0.0.1:80/a/b/c", "/d", "http://127.0.0.1:80/d"},
        {"http://host", "/x", "http://host/x"},
        {"no-scheme/path", "/x", "no-scheme/path/x"},
        {"http://host/a", "http://other/b", "http://other/b"},
        {"http://host/a", "x/api.php", "x/api.php"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveRedirect(c.from, c.location), c.want) << c.from << " " << c.location;
}

// The scheme check ignores case on both sides. From https only https is allowed, so plain http,
// other schemes and schemeless targets are refused. From http, both http and https are allowed.
TEST(LobbyRedirect, NeverLeavesTls) {
    EXPECT_TRUE(RedirectAllowed("https://a/x", "https://b/y"));
    EXPECT_TRUE(RedirectAllowed("HTTPS://a/x", "https://b/y"));
    EXPECT_TRUE(RedirectAllowed("http://a/x", "http://b/y"));
    EXPECT_TRUE(RedirectAllowed("http://a/x", "https://b/y"));
    EXPECT_FALSE(RedirectAllowed("https://a/x", "http://b/y"));
    EXPECT_FALSE(RedirectAllowed("https://a/x", "HTTP://b/y"));
    EXPECT_FALSE(RedirectAllowed("https://a/x", "ftp://b/y"));
    EXPECT_FALSE(RedirectAllowed("https://a/x", "b/y"));
}

// One row of the reply table: the status and body given to ParseLobbyReply, and the ok flag, error
// code, fields and rooms it must produce.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    bool ok;
    std::string error;
    std::map<std::string, std::string> fields;
    std::vector<LobbyRoom> rooms;
};

// ok needs status 200 and an ok field equal to exactly "1" after decoding. A refusal needs a
// non-empty error field, otherwise the error is badreply. A non-200 status gives http plus the
// number, status 0 gives network, and neither parses any fields. Lines split at the first =, the
// last duplicate wins, and lines without = are skipped.
TEST(LobbyReplyParse, Table) {
    const ReplyCase cases[] = {
        {"crlf", 200, "ok=1\r\ncode=K7QX2\r\n", true, "", {{"ok", "1"}, {"code", "K7QX2"}}, {}},
        {"lobby error", 200, "ok=0\nerror=full\n", false, "full", {{"ok", "0"}, {"error", "full"}}, {}},
        {"empty error", 200, "ok=0\nerror=\n", false, "badreply", {{"ok", "0"}, {"error", ""}}, {}},
        {"empty body", 200, "", false, "badreply", {}, {}},
        {"no ok line", 200, "code=K7QX2\n", false, "badreply", {{"code", "K7QX2"}}, {}},
        {"ok not exactly 1", 200, "ok=1 \n", false, "badreply", {{"ok", "1 "}}, {}},
        {"encoded ok", 200, "ok=%31\n", true, "", {{"ok", "1"}}, {}},
        {"duplicate keys keep the last", 200, "ok=0\nok=1\nname=A\nname=B", true, "", {{"ok", "1"}, {"name", "B"}}, {}},
        {"lines without = and empty lines", 200, "\n\r\nnoise\nok=1\n\n", true, "", {{"ok", "1"}}, {}},
        {"value keeps later =", 200, "ok=1\nd=a=b\n", true, "", {{"ok", "1"}, {"d", "a=b"}}, {}},
        {"decoded values", 200, "ok=1\nname=A+B%20C\n", true, "", {{"ok", "1"}, {"name", "A B C"}}, {}},
        {"empty key", 200, "=x\nok=1", true, "", {{"", "x"}, {"ok", "1"}}, {}},
        {"http error", 404, "ok=1\n", false, "http404", {}, {}},
        {"http 500", 500, "", false, "http500", {}, {}},
        {"network", 0, "ok=1\n", false, "network", {}, {}},
        {"rooms: 4 items, 3 items, 5 items, encoded commas", 200,
         "room=K7QX2,coop,ACE,3\nroom=AAAAA,coop,ACE\nroom=BBBBB,versus,B,1,extra\nok=1\n"
         "room=K7QX2%2Cversus%2CNOVA%2C0\n",
         true, "", {{"ok", "1"}},
         {{"K7QX2", "coop", "ACE"}, {"BBBBB", "versus", "B"}, {"K7QX2", "versus", "NOVA"}}},
        {"room with empty items", 200, "ok=1\nroom=a,,b,\nroom=,,,\n", true, "", {{"ok", "1"}},
         {{"a", "", "b"}, {"", "", ""}}},
        {"Room is not room", 200, "ok=1\nRoom=a,b,c,d\n", true, "", {{"ok", "1"}, {"Room", "a,b,c,d"}}, {}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Room lines never land in fields. Each value is decoded, then split at commas, so encoded
        // commas split too. Four or more items give code, mode and name from the first three,
        // three items are dropped, and the key must be exactly lower-case room.
        LobbyReply reply = ParseLobbyReply(c.status, c.body);
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.error, c.error);
        EXPECT_EQ(reply.fields, c.fields);
        // ASSERT ends this case before the loop indexes past the end of reply.rooms when the
        // counts differ.
        ASSERT_EQ(reply.rooms.size(), c.rooms.size());
        for (size_t i = 0; i < c.rooms.size(); ++i) {
            EXPECT_EQ(reply.rooms[i].code, c.rooms[i].code);
            EXPECT_EQ(reply.rooms[i].mode, c.rooms[i].mode);
            EXPECT_EQ(reply.rooms[i].name, c.rooms[i].name);
        }
    }
}

// Each builder fixes the wire order of its fields: create ends with public=1, and peek upper-cases
// the code it is given. The description is encoded like any value, so its =, CR and LF go out as
// %3D, %0D and %0A.
TEST(LobbyProtocol, RequestBodiesInWireOrder) {
    struct Case {
        LobbyFields fields;
        std::string want;
    } cases[] = {
        {LobbyCreateFields("versus", "ACE", "a=1\r\nb"), "action=create&v=1&mode=versus&name=ACE&desc=a%3D1%0D%0Ab&public=1"},
        {LobbyPollFields("K7QX2", "t0k"), "action=poll&code=K7QX2&token=t0k"},
        {LobbyPeekFields("k7qx2"), "action=peek&code=K7QX2&v=1"},
        {LobbyJoinFields("K7QX2", "NOVA", "d"), "action=join&code=K7QX2&v=1&name=NOVA&desc=d"},
        {LobbyGuestDescFields("K7QX2", "g0k", "d"), "action=guestdesc&code=K7QX2&token=g0k&desc=d"},
        {LobbyCloseFields("K7QX2", "t0k"), "action=close&code=K7QX2&token=t0k"},
        {LobbyListFields(), "action=list&v=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormBody(c.fields), c.want);
}

// The action changes the text only for notfound, read as a dropped game while polling, and
// ratelimit, which names what was refused. Codes must match exactly and case-sensitively, so Full
// and http5000 fall through to "LOBBY SAID: " plus the code upper-cased.
TEST(LobbyProtocol, ErrorTextsTable) {
    struct Case {
        std::string code;
        LobbyAction action;
        std::string title, detail;
    } cases[] = {
        {"network", LobbyAction::Join, "LOBBY UNREACHABLE", "CHECK YOUR INTERNET CONNECTION"},
        {"version", LobbyAction::Join, "DIFFERENT VERSION", "BOTH PLAYERS NEED THE SAME VERSION OF LUMIVEX"},
        {"notfound", LobbyAction::Join, "GAME NOT FOUND", "CHECK THE CODE: THE GAME MAY HAVE STARTED OR CLOSED"},
        {"full", LobbyAction::Join, "GAME ALREADY FULL", "SOMEONE ELSE JOINED FIRST"},
        {"busy", LobbyAction::Create, "TOO MANY GAMES", "WAIT A MINUTE AND TRY AGAIN"},
        // A host's game that the lobby dropped is not a mistyped code.
        {"notfound", LobbyAction::Poll, "GAME CLOSED BY THE LOBBY", "IT WAS OUT OF TOUCH TOO LONG: HOST A NEW GAME"},
        // Known codes in words, the code kept in brackets.
        {"badname", LobbyAction::Create, "NAME NOT ACCEPTED", "THE NAME IS TOO LONG FOR ONLINE PLAY (BADNAME)"},
        {"ratelimit", LobbyAction::Create, "TOO MANY GAMES", "TOO MANY GAMES OPENED FROM HERE: WAIT A MINUTE (RATELIMIT)"},
        // A refused look-up or join names what was refused: it opened no game.
        {"ratelimit", LobbyAction::Peek, "TOO MANY TRIES", "TOO MANY CODES TRIED FROM HERE: WAIT A MINUTE (RATELIMIT)"},
        {"ratelimit", LobbyAction::Join, "TOO MANY TRIES", "TOO MANY JOINS FROM HERE: WAIT A MINUTE (RATELIMIT)"},
        {"ratelimit", LobbyAction::Poll, "LOBBY BUSY", "THE LOBBY REFUSED THE POLLS OF THIS GAME: HOST AGAIN (RATELIMIT)"},
        {"http500", LobbyAction::Join, "LOBBY ERROR", "THE LOBBY HAS A PROBLEM: TRY AGAIN LATER (HTTP500)"},
        {"http404", LobbyAction::Join, "LOBBY ERROR", "NO LOBBY AT THIS ADDRESS: CHECK THE LOBBY ADDRESS (HTTP404)"},
        {"badreply", LobbyAction::Join, "LOBBY ERROR", "THE ADDRESS DOES NOT ANSWER LIKE A LOBBY (BADREPLY)"},
        {"nolibrary", LobbyAction::Create, "ONLINE PLAY UNAVAILABLE", "A LIBRARY IT NEEDS IS MISSING: REINSTALL LUMIVEX (NOLIBRARY)"},
        // Unknown codes, and near misses of known ones, are shown as they came.
        {"expired", LobbyAction::Join, "LOBBY ERROR", "LOBBY SAID: EXPIRED"},
        {"http5000", LobbyAction::Join, "LOBBY ERROR", "LOBBY SAID: HTTP5000"},
        {"Full", LobbyAction::Join, "LOBBY ERROR", "LOBBY SAID: FULL"},
        {"", LobbyAction::Join, "LOBBY ERROR", "LOBBY SAID: "},
    };
    for (const Case& c : cases) {
        LobbyErrorText text = DescribeLobbyError(c.code, c.action);
        EXPECT_EQ(text.title, c.title) << c.code;
        EXPECT_EQ(text.detail, c.detail) << c.code;
    }
}

// Each listed code is checked under all four actions. MeasureStrokeText must report under 1240 for
// the detail at size 15 and for the title at size 34.
TEST(LobbyProtocol, EveryErrorTextFitsTheMessagePage) {
    // The lobby's own refusals and the client's codes, as drawn on the message page (size 15).
    const char* codes[] = {"network", "version",  "notfound", "full",     "busy",      "badname", "baddesc", "badmode",
                           "ratelimit", "forbidden", "badaction", "toolarge", "badreply", "http404", "http503"};
    for (const char* code : codes) {
        for (LobbyAction action : {LobbyAction::Create, LobbyAction::Poll, LobbyAction::Peek, LobbyAction::Join}) {
            LobbyErrorText text = DescribeLobbyError(code, action);
            EXPECT_LT(MeasureStrokeText(text.detail.c_str(), 15, 1), 1240) << code;
            EXPECT_LT(MeasureStrokeText(text.title.c_str(), 34, 1.15f), 1240) << code;
        }
    }
}

}  // namespace
