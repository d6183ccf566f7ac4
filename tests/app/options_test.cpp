// Command-line parsing and the clock seed of the match seeds and the effects.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "core/rng.h"
#include "core/version.h"

namespace {

// Prepends a program name as argv[0], so the listed arguments are the options a real command line
// would carry.
GameOptions Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lumivex");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, DefaultsWithoutArguments) {
    const GameOptions o = Parse({});
    EXPECT_FALSE(o.autotest);
    EXPECT_TRUE(o.screenshots);
    EXPECT_EQ(o.mode, GameMode::Solo);
    EXPECT_EQ(o.stage, 1);
    EXPECT_FALSE(o.god);
    EXPECT_FLOAT_EQ(o.seconds, 13.0f);
    EXPECT_EQ(o.shotPrefix, "autotest");
    EXPECT_TRUE(o.lobbyUrl.empty());
    EXPECT_TRUE(o.host.empty());
    EXPECT_TRUE(o.join.empty());
    EXPECT_TRUE(o.name.empty());
}

// Every value option here takes the argument after it; the name keeps its space because it arrives
// as one argument.
TEST(CommandLine, FlagsAndValues) {
    const GameOptions o = Parse({"--autotest", "--noshots", "--god", "--coop", "--stage", "9", "--seconds", "2.5",
                                 "--shots", "out/run", "--lobby", "http://127.0.0.1:1/api.php", "--host", "versus",
                                 "--join", "ABCDE", "--name", "ann lee"});
    EXPECT_TRUE(o.autotest);
    EXPECT_FALSE(o.screenshots);
    EXPECT_TRUE(o.god);
    EXPECT_EQ(o.mode, GameMode::Coop);
    EXPECT_EQ(o.stage, 9);
    EXPECT_FLOAT_EQ(o.seconds, 2.5f);
    EXPECT_EQ(o.shotPrefix, "out/run");
    EXPECT_EQ(o.lobbyUrl, "http://127.0.0.1:1/api.php");
    EXPECT_EQ(o.host, "versus");
    EXPECT_EQ(o.join, "ABCDE");
    EXPECT_EQ(o.name, "ann lee");  // taken as typed
}

// A value option consumes the next argument even when it starts with dashes, so --god becomes the
// prefix and the flag stays off.
TEST(CommandLine, ValueIsTakenWhateverItLooksLike) {
    const GameOptions o = Parse({"--shots", "--god"});
    EXPECT_EQ(o.shotPrefix, "--god");
    EXPECT_FALSE(o.god);
}

// An option with no argument left after it is dropped: every value keeps its default while the
// earlier --god still holds.
TEST(CommandLine, TrailingValueOptionIsIgnored) {
    for (const char* option : {"--stage", "--seconds", "--shots", "--lobby", "--host", "--join", "--name", "--quality"}) {
        SCOPED_TRACE(option);
        const GameOptions o = Parse({"--god", option});
        EXPECT_TRUE(o.god);
        EXPECT_EQ(o.stage, 1);
        EXPECT_FLOAT_EQ(o.seconds, 13.0f);
        EXPECT_EQ(o.shotPrefix, "autotest");
        EXPECT_TRUE(o.lobbyUrl.empty());
        EXPECT_TRUE(o.host.empty());
        EXPECT_TRUE(o.join.empty());
        EXPECT_TRUE(o.name.empty());
        EXPECT_FALSE(o.quality.has_value());
    }
}

// Stage parsing accepts leading spaces and a plus sign, stops at the first non-digit, turns
// anything under 1 or unreadable into 1, and clamps a number beyond the int range to kMaxStage;
// 1000000 is kept as is.
TEST(CommandLine, StageValues) {
    const struct {
        const char* text;
        int32_t want;
    } cases[] = {
        {"9", 9},   {"0", 1},         {"-5", 1},          {"abc", 1},          {"  12x", 12},
        {"+3", 3},  {"", 1},          {"99999999999", kMaxStage},              {"-99999999999", 1},
        {"2147483647", kMaxStage},    {"1000000", 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse({"--stage", c.text}).stage, c.want);
    }
}

// Unreadable text gives 0 rather than the default, and negative zero counts as zero; NaN,
// infinities, a value past float range and negatives fall back to 13.
TEST(CommandLine, SecondsValues) {
    const struct {
        const char* text;
        float want;
    } cases[] = {{"2.5", 2.5f}, {"abc", 0.0f}, {"0", 0.0f}, {" 7s", 7.0f}, {"1e1", 10.0f},
                 // A run that could never end falls back to the default length.
                 {"nan", 13.0f}, {"inf", 13.0f}, {"-inf", 13.0f}, {"1e39", 13.0f}, {"-2", 13.0f}, {"-0", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(Parse({"--seconds", c.text}).seconds, c.want);
    }
}

TEST(CommandLine, QualityForOneRun) {
    EXPECT_FALSE(Parse({}).quality.has_value());
    EXPECT_EQ(Parse({"--quality", "reduced"}).quality, EffectsQuality::Reduced);
    EXPECT_EQ(Parse({"--quality", "full", "--quality", "auto"}).quality, EffectsQuality::Auto);
    // An unknown value is consumed and changes nothing.
    const GameOptions o = Parse({"--quality", "full", "--quality", "--god"});
    EXPECT_EQ(o.quality, EffectsQuality::Full);
    EXPECT_FALSE(o.god);
}

TEST(CommandLine, UnknownArgumentsSkippedOneAtATimeAndLastWins) {
    // --versus is skipped along with the other unknown words, so --coop sets the mode, and the
    // second --stage overrides the first.
    const GameOptions o = Parse({"--help", "-x", "--versus", "stray", "--coop", "--stage", "3", "--stage", "4"});
    EXPECT_EQ(o.mode, GameMode::Coop);
    EXPECT_EQ(o.stage, 4);
    // An unknown option does not eat the argument after it.
    EXPECT_TRUE(Parse({"--unknown", "--god"}).god);
}

TEST(CommandLine, VersionIsAFlagAmongTheOthers) {
    EXPECT_FALSE(Parse({}).printVersion);
    // --version does not stop parsing: options before and after it still apply.
    const GameOptions o = Parse({"--autotest", "--version", "--stage", "3"});
    EXPECT_TRUE(o.printVersion);
    EXPECT_TRUE(o.autotest);
    EXPECT_EQ(o.stage, 3);
    // As a value it is only a value.
    EXPECT_FALSE(Parse({"--name", "--version"}).printVersion);
}

// The real program answers --version on a machine without a display: no window is opened.
TEST(CommandLine, ProgramPrintsVersionWithoutADisplay) {
    // LUMIVEX_BINARY_DIR has to be supplied by the build; the test skips when no program is there.
    const std::string program = std::string(LUMIVEX_BINARY_DIR) + "/lumivex";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "the program is not built";
    EXPECT_EQ(std::string(kVersionLabel), "V" + std::string(kVersion));
    // env -u removes both display variables from the child's environment; the single quotes keep a
    // path with spaces as one word.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + program + "' --version --autotest";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    // WIFEXITED is false when the child was ended by a signal, and then WEXITSTATUS means nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, "Lumivex " + std::string(kVersion) + " (build " + kBuildId + ")\n");
    EXPECT_NE(std::string(kBuildId), "");
}

TEST(SharedGenerator, OutputVectors) {
    // A default-constructed generator gives outputs distinct from seed 0 below; the fixed values
    // pin both the unseeded state and the seeding.
    Rng unseeded;
    EXPECT_EQ(unseeded.next(), 0x64f301f878dc944aull);
    EXPECT_EQ(unseeded.next(), 0xef1e0891a0de3a6bull);
    EXPECT_EQ(unseeded.next(), 0x85eecc080656981dull);

    const struct {
        uint64_t seed;
        uint64_t want[3];
    } cases[] = {
        {0, {0xd96acc398df9e55full, 0xbf2265d110a80f2full, 0xcaee72bf77736c26ull}},
        {1, {0x57629f7786a5866full, 0x5d9a9990323bbedfull, 0x896a23869ed14c50ull}},
        {42, {0xa47a7e059d00299bull, 0x7dd7b478c769bfd1ull, 0xceaeceb428d4fa6bull}},
        {~0ull, {0x07810a91d1769769ull, 0x3c863f9a4a62af31ull, 0x6bedba002fbd1c53ull}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Rng rng;
        rng.seed(c.seed);
        for (uint64_t want : c.want) EXPECT_EQ(rng.next(), want);
    }
}

TEST(SharedGenerator, UniformTakesTheTop53Bits) {
    Rng rng;
    rng.seed(42);
    // Compared exactly, so any change in how the 64-bit output becomes a float fails the test.
    EXPECT_EQ(rng.uniform(), 0.6424940824508667f);
}

TEST(SharedGenerator, ClockSeedWrapsModulo64Bits) {
    // The expected seed is spelled as its terms: the calendar argument times 7919, plus 17, added
    // to the value taken from the seconds.
    EXPECT_EQ(ClockSeed(12.5, 1765000000), 12500037ull + 1765000000ull * 7919ull + 17ull);
    // The calendar term alone overflows 64 bits; the sum wraps instead of saturating.
    const int64_t huge = 0x7fffffffffffffffll;
    // Unsigned 64-bit multiplication wraps modulo 2^64, so the expected value here is itself the
    // wrapped product plus 17.
    EXPECT_EQ(ClockSeed(0.0, huge), static_cast<uint64_t>(huge) * 7919ull + 17ull);
}

}  // namespace
