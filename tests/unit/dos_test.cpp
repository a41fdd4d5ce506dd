// DOS operations on the simulated DOS: vectors, memory, staying resident, and the
// file services on a host folder and on a folder in memory.
#include "platform/bios.h"
#include "platform/dos.h"

#include "sim_fixture.h"

namespace {

TEST(Dos, VectorsOutsideTheTableAreRefusedAndChangeNothing) {
    fresh_copy();
    FarPtr before[256];
    for (int n = 0; n < 256; ++n) before[n] = sim::vector(uint8_t(n));
    FarPtr p{0x1234, 0x5678};
    EXPECT_EQ(set_vector(256, p), 1);
    EXPECT_EQ(set_vector(-1, p), 1);
    FarPtr out{1, 1};
    EXPECT_EQ(get_vector(256, &out), 1);
    for (int n = 0; n < 256; ++n) EXPECT_TRUE(far_equal(sim::vector(uint8_t(n)), before[n]));
    EXPECT_EQ(set_vector(0x60, p), 0);
    EXPECT_EQ(get_vector(0x60, &out), 0);
    EXPECT_TRUE(far_equal(out, p));
    EXPECT_TRUE(far_equal(sim::vector(0x60), p));
}

TEST(Dos, FreeProgramMemoryKeepsTheProgramWhenTheEnvironmentCannotGo) {
    uint16_t psp = fresh_copy();
    uint16_t env = sim::peek16(psp, 0x2C);
    sim::poke16(psp, 0x2C, 0x1234); // no block there
    EXPECT_EQ(free_program_memory(psp), 9);
    EXPECT_EQ(sim::blocks().size(), 2u);
    sim::poke16(psp, 0x2C, env);
    EXPECT_EQ(free_program_memory(psp), 0);
    EXPECT_TRUE(sim::blocks().empty());
}

TEST(Dos, ResidentParagraphsReachPastTheHeapBreak) {
    fresh_copy();
    vr().platform.heap_break = 0x2001;
    EXPECT_EQ(resident_paragraphs(), 0x201); // rounded up past the break
    vr().platform.heap_break = 0x2000;
    EXPECT_EQ(resident_paragraphs(), 0x200);
    vr().platform.heap_break = 0;
    EXPECT_EQ(resident_paragraphs(), 0x1000); // no break: the memory top word instead
}

TEST(Dos, InDosAddressIsTheFlagDosKeeps) {
    fresh_copy();
    FarPtr p = dos_indos_address();
    EXPECT_FALSE(far_is_null(p));
    sim::poke8(p.seg, p.off, 1);
    EXPECT_EQ(far_peek8(p), 1);
}

// Every file test runs on a host folder and on a folder in memory, which must behave
// alike.
struct DosFiles : ::testing::TestWithParam<bool> {
    TempDir dir;
    void SetUp() override {
        sim::Config cfg;
        cfg.dir = dir.path;
        cfg.memory_dir = GetParam();
        sim::reset(cfg);
        sim::load_program();
    }
    // A resident buffer for DOS to read into or write from.
    char* buf() { return vr().platform.io_scratch; }
    std::string read(const std::string& name) {
        if (!GetParam()) return dir.read(name);
        const std::string* f = sim::memory_file(name);
        return f ? *f : "(none)";
    }
    void write(const std::string& name, const std::string& bytes) {
        if (GetParam())
            sim::put_file(name, bytes.data(), bytes.size());
        else
            dir.write(name, bytes);
    }
};
INSTANTIATE_TEST_SUITE_P(Folders, DosFiles, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Memory" : "Host"; });

TEST_P(DosFiles, CreateWriteReadCloseWithNamesInAnyCase) {
    int h = -1;
    ASSERT_EQ(dos_create("notes.TXT", &h), 0);
    EXPECT_GE(h, 5);
    std::memcpy(buf(), "hello", 5);
    uint16_t n = 0;
    EXPECT_EQ(dos_write(h, buf(), 5, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(read("notes.TXT"), "hello");
    ASSERT_EQ(dos_open("NOTES.txt", 0, &h), 0);
    std::memset(buf(), 0, 8);
    EXPECT_EQ(dos_read(h, buf(), 8, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(buf(), 5), "hello");
    EXPECT_EQ(dos_read(h, buf(), 8, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dos_write(h, buf(), 1, &n), 5); // opened for reading only
    EXPECT_EQ(n, 5);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_close(h), 6);
    // Written over from the start, then cut where a write of nothing stands.
    ASSERT_EQ(dos_open("notes.txt", 1, &h), 0);
    buf()[0] = 'J';
    EXPECT_EQ(dos_write(h, buf(), 1, &n), 0);
    EXPECT_EQ(read("notes.TXT"), "Jello");
    EXPECT_EQ(dos_write(h, buf(), 0, &n), 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(read("notes.TXT"), "J");
}

TEST_P(DosFiles, ErrorsAreDosCodesAndFailedOpensGiveNoHandle) {
    struct Case {
        const char* name;
        int error;
    } cases[] = {
        {"missing.vrl", 2}, {"../escape", 3}, {"sub/file", 3}, {"a\\b", 3},
        {"..", 3},          {"c:file", 3},    {"", 3},
    };
    for (const Case& c : cases) {
        int h = 77;
        EXPECT_EQ(dos_open(c.name, 0, &h), c.error) << c.name;
        EXPECT_EQ(h, -1) << c.name;
    }
    int h = 77;
    EXPECT_EQ(dos_create("../outside", &h), 3);
    EXPECT_EQ(h, -1);
    uint16_t n = 0;
    EXPECT_EQ(dos_read(42, buf(), 1, &n), 6);
    EXPECT_EQ(n, 6);
    // A name goes to DOS through the scratch area: one that fills it, its zero included,
    // is looked for; one longer is no valid path.
    std::string longest(IO_SCRATCH_SIZE - 1, 'a'), longer(IO_SCRATCH_SIZE, 'a');
    EXPECT_EQ(dos_open(longest.c_str(), 0, &h), 2);
    EXPECT_EQ(dos_open(longer.c_str(), 0, &h), 3);
    std::string longname(200, 'a');
    EXPECT_EQ(dos_open(longname.c_str(), 0, &h), 3);
}

TEST_P(DosFiles, TooManyOpenFiles) {
    write("f", "x");
    int h = 0, opened = 0;
    while (dos_open("f", 0, &h) == 0) ++opened;
    EXPECT_EQ(opened, 15);
    EXPECT_EQ(dos_open("f", 0, &h), 4);
}

TEST_P(DosFiles, InjectedWriteFailureAndAFullDisk) {
    sim::config().fail_write_n = 2;
    sim::config().disk_free_bytes = 6;
    int h = 0;
    ASSERT_EQ(dos_create("out", &h), 0);
    std::memcpy(buf(), "abcdefgh", 8);
    uint16_t n = 0;
    EXPECT_EQ(dos_write(h, buf(), 4, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(dos_write(h, buf(), 4, &n), 5); // the second write fails
    EXPECT_EQ(dos_write(h, buf() + 4, 4, &n), 0);
    EXPECT_EQ(n, 2); // only two bytes of room left: a short write, no error
    EXPECT_EQ(dos_write(h, buf(), 4, &n), 0);
    EXPECT_EQ(n, 0);
    dos_close(h);
    EXPECT_EQ(read("out"), "abcdef");
}

// The folder in memory is no part of the machine's state: a rewind keeps what was
// written, a reset empties it.
TEST(DosMemoryFolder, FilesStayThroughARewindAndGoWithAReset) {
    sim::Config cfg;
    cfg.memory_dir = true;
    sim::reset(cfg);
    sim::load_program();
    sim::checkpoint();
    int h = 0;
    ASSERT_EQ(dos_create("kept", &h), 0);
    uint16_t n = 0;
    std::memcpy(vr().platform.io_scratch, "abc", 3);
    EXPECT_EQ(dos_write(h, vr().platform.io_scratch, 3, &n), 0);
    sim::rewind();
    ASSERT_NE(sim::memory_file("KEPT"), nullptr);
    EXPECT_EQ(*sim::memory_file("KEPT"), "abc");
    EXPECT_EQ(dos_close(h), 6); // the handle went with the rewind
    sim::reset(cfg);
    EXPECT_EQ(sim::memory_file("kept"), nullptr);
}

} // namespace
