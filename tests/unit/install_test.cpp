// Installing the five hooks, refusing a second copy, removing an installed one, and the
// ways removal and installation fail, as the simulated PC shows them.
#include "commands/event_hooks.h"
#include "commands/kbd_hook.h"
#include "hooks/hook_framework.h"
#include "platform/bios.h"
#include "platform/resident.h"
#include "platform/sim/sim.h"
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t HOOKED[] = {0x09, 0x08, 0x28, 0x16, 0x10}; // installation order

std::vector<uint8_t> vector_table() {
    return std::vector<uint8_t>(sim::mem(), sim::mem() + 1024);
}

bool has_tone() {
    for (const sim::Event& e : sim::events())
        if (e.kind == sim::Ev::Tone) return true;
    return false;
}

// What the console got after the last start began (the log is cleared before it).
std::string start(const std::vector<std::string>& args, int* code) {
    sim::clear_events();
    *code = sim::start_program(args);
    return sim::console_text();
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// The first copy's record, for looking at its blocks.
Resident& copy_record(size_t i) {
    sim::enter_copy(sim::copies()[i].psp);
    return vr();
}

struct InstallTest : testing::Test {
    void SetUp() override {
        sim::reset();
        sim::poke8(BDA_SEG, BDA_SHIFT_FLAGS, 0x60); // Caps and Num Lock on
        // Another resident program below on 16h, so removal must give back what was
        // there, not the BIOS.
        sim::place_code({0x0000, 0x7000},
                        [](Regs& r) { seam_call_handler(sim::rom_entry(0x16), r); });
        sim::set_vector_raw(0x16, {0x0000, 0x7000});
        original = vector_table();
    }
    std::vector<uint8_t> original;
};

TEST_F(InstallTest, InstallTakesTheFiveVectorsWithItsBlocksAndStacks) {
    int code = 0;
    std::string out = start({}, &code);
    ASSERT_EQ(code, -1) << out;
    uint16_t psp = sim::copies()[0].psp;
    Resident& rec = copy_record(0);
    const HookHandler handlers[] = {key_irq_handler, tick_handler, idle_handler,
                                    kbd_service_handler, video_service_handler};
    const char* idents[] = {"QZ.VORAN.00 KEY", "QZ.VORAN.00TICK", "QZ.VORAN.00IDLE",
                            "QZ.VORAN.00 KBD", "QZ.VORAN.00 VID"};
    uint16_t last_stack = 0;
    for (int id = 0; id < HOOK_COUNT; ++id) {
        const HookBlock& b = rec.hooks.blocks[id];
        uint8_t n = HOOKED[id];
        EXPECT_TRUE(far_equal(sim::vector(n), far_address(&b))) << int(n);
        FarPtr before = {uint16_t(original[n * 4] | original[n * 4 + 1] << 8),
                         uint16_t(original[n * 4 + 2] | original[n * 4 + 3] << 8)};
        EXPECT_TRUE(far_equal(b.prev_vector, before)) << int(n);
        EXPECT_TRUE(far_equal(b.handler, seam_handler_address(handlers[id])));
        EXPECT_STREQ(b.ident, idents[id]);
        EXPECT_EQ(b.owner_psp, psp);
        EXPECT_EQ(b.slice_size, HOOK_SLICE_SIZE);
        EXPECT_EQ(b.nesting_limit, HOOK_NESTING_LIMIT);
        // The stacks come from the heap one after another in installation order.
        EXPECT_EQ(b.stack_base.seg, psp);
        EXPECT_GE(b.stack_base.off, seam_heap_start());
        if (id > 0) {
            EXPECT_GE(b.stack_base.off, last_stack + HOOK_STACK_SIZE);
        }
        last_stack = b.stack_base.off;
    }
    EXPECT_TRUE(far_equal(rec.startup.indos_address, {0x0100, 0x0070}));
    EXPECT_EQ(rec.commands.lock_flags_seen & 0xFF, 0x60);
    EXPECT_TRUE(rec.hooks.live);
    // The sixth vector: COM1's transmit interrupt (IRQ 4) reaches the copy's handler.
    EXPECT_TRUE(far_equal(sim::vector(0x0C), rec.hooks.serial.entry));
    EXPECT_EQ(rec.hooks.serial.owner_psp, psp);
    for (int n = 0; n < 256; ++n) {
        if (std::find(std::begin(HOOKED), std::end(HOOKED), n) != std::end(HOOKED)) continue;
        if (n == 0x0C) continue;
        EXPECT_TRUE(
            std::equal(original.begin() + n * 4, original.begin() + n * 4 + 4, sim::mem() + n * 4))
            << n;
    }
}

TEST_F(InstallTest, SecondStartRefusesAndChangesNothing) {
    int code = 0;
    start({}, &code);
    auto installed = vector_table();
    auto blocks = sim::blocks();
    std::string out = start({}, &code);
    EXPECT_TRUE(contains(out, "Previous copy of VRL detected -- aborting.\n")) << out;
    EXPECT_FALSE(contains(out, "Vestrel installed")) << out;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vector_table(), installed);
    ASSERT_EQ(sim::blocks().size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(sim::blocks()[i].seg, blocks[i].seg);
}

TEST_F(InstallTest, RemovalPutsBackEveryVectorAndReleasesBothBlocks) {
    int code = 0;
    start({}, &code);
    std::string out = start({"-r"}, &code);
    EXPECT_TRUE(contains(out, "Previous copy of VRL detected and successfully removed.\n")) << out;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vector_table(), original);
    EXPECT_TRUE(sim::blocks().empty());
    EXPECT_FALSE(has_tone());
    // With the copy gone a new one installs again.
    start({}, &code);
    EXPECT_EQ(code, -1);
}

TEST_F(InstallTest, RemovalWithoutACopy) {
    int code = 0;
    std::string out = start({"-r"}, &code);
    EXPECT_TRUE(contains(out, "Previous copy of VRL not found -- aborting.\n")) << out;
    EXPECT_FALSE(contains(out, "detected"));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vector_table(), original);
    EXPECT_TRUE(sim::blocks().empty());
}

// Another program hooking any one of the vectors later hides the copy: "-r" finds
// nothing and touches nothing, and a plain start installs a second copy on top.
// A later resident program: a DOS block of its own whose code chains to what the
// vectors held before, hooked on `vectors`.
uint16_t later_program(const std::vector<uint8_t>& vectors) {
    uint16_t seg = sim::dos_alloc(0x10, 0);
    sim::dos_set_owner(seg, seg);
    uint16_t off = 0;
    for (uint8_t n : vectors) {
        FarPtr below = sim::vector(n);
        sim::place_code({off, seg}, [below](Regs& r) { seam_call_handler(below, r); });
        sim::set_vector_raw(n, {off, seg});
        off = uint16_t(off + 4);
    }
    return seg;
}

// A copy covered by a later program on one vector or on all six (the five hooks and
// the serial port's transmit interrupt, IRQ 4) is found in memory:
// a second start refuses and installs nothing, -r refuses with the error beep and
// exit 105 and leaves every vector as it is.
TEST_F(InstallTest, ACopyUnderALaterProgramIsFoundButNotRemoved) {
    const std::vector<std::vector<uint8_t>> covers = {
        {0x09}, {0x08}, {0x28}, {0x16}, {0x10}, {0x0C}, {0x09, 0x08, 0x28, 0x16, 0x10, 0x0C}};
    for (const auto& cover : covers) {
        sim::reset();
        int code = 0;
        start({}, &code);
        ASSERT_EQ(code, -1);
        later_program(cover);
        auto table = vector_table();
        auto blocks = sim::blocks().size();
        std::string out = start({"-r"}, &code);
        EXPECT_TRUE(contains(out, "Previous copy of VRL detected but it can't be removed -- "
                                  "aborting.\n"))
            << int(cover[0]) << out;
        EXPECT_EQ(code, EXIT_CANNOT_REMOVE);
        EXPECT_TRUE(has_tone()) << "the error beep";
        EXPECT_EQ(vector_table(), table);
        out = start({}, &code);
        EXPECT_TRUE(contains(out, "Previous copy of VRL detected -- aborting.\n")) << out;
        EXPECT_EQ(code, 0);
        EXPECT_EQ(vector_table(), table);
        EXPECT_EQ(sim::blocks().size(), blocks) << "nothing installed";
    }
}

// Once the later program has given the vectors back, -r removes the copy as usual.
TEST_F(InstallTest, RemovingTheLaterProgramFirstLetsTheCopyGo) {
    int code = 0;
    start({}, &code);
    auto before = vector_table();
    uint16_t later = later_program({0x09, 0x08, 0x28, 0x16, 0x10});
    std::memcpy(sim::mem(), before.data(), before.size());
    sim::dos_free(later);
    std::string out = start({"-r"}, &code);
    EXPECT_TRUE(contains(out, "Previous copy of VRL detected and successfully removed.\n")) << out;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vector_table(), original);
}

// Only a block in use with all five hook blocks intact counts: otherwise no copy is
// reported and a start installs.
TEST_F(InstallTest, AHiddenCopyNeedsAllFiveHookBlocksInABlockInUse) {
    struct Case {
        const char* what;
        void (*spoil)(uint16_t psp);
    } cases[] = {
        {"one ident changed",
         [](uint16_t) { copy_record(0).hooks.blocks[VID_HOOK].ident[3] = 'X'; }},
        {"a check word changed",
         [](uint16_t) { copy_record(0).hooks.blocks[KEY_HOOK].signature_check ^= 1; }},
        {"the block freed", [](uint16_t psp) { sim::dos_set_owner(psp, 0); }},
    };
    for (const Case& c : cases) {
        sim::reset();
        int code = 0;
        start({}, &code);
        uint16_t psp = sim::copies()[0].psp;
        later_program({0x09});
        c.spoil(psp);
        std::string out = start({"-r"}, &code);
        EXPECT_TRUE(contains(out, "Previous copy of VRL not found -- aborting.\n"))
            << c.what << out;
        out = start({}, &code);
        EXPECT_EQ(code, -1) << c.what << out;
    }
}

TEST_F(InstallTest, ForeignOwnersCannotBeRemoved) {
    for (HookId id : {TICK_HOOK, IDLE_HOOK}) {
        sim::reset();
        int code = 0;
        start({}, &code);
        copy_record(0).hooks.blocks[id].owner_psp = 0x1234;
        auto table = vector_table();
        auto blocks = sim::blocks().size();
        std::string out = start({"-r"}, &code);
        EXPECT_TRUE(
            contains(out, "Previous copy of VRL detected but it can't be removed -- aborting.\n"))
            << out;
        EXPECT_EQ(code, 105);
        EXPECT_TRUE(has_tone()) << "the error beep";
        EXPECT_EQ(vector_table(), table) << "no vector touched";
        EXPECT_EQ(sim::blocks().size(), blocks);
    }
}

TEST_F(InstallTest, AFailedReleaseLeavesTheVectorsRestored) {
    int code = 0;
    start({}, &code);
    uint16_t psp = sim::copies()[0].psp;
    size_t blocks = sim::blocks().size();
    sim::poke16(psp, 0x2C, 0x1234); // its environment word names no block: DOS refuses
    std::string out = start({"-r"}, &code);
    EXPECT_TRUE(
        contains(out, "Previous copy of VRL detected but it can't be removed -- aborting.\n"))
        << out;
    EXPECT_EQ(code, 105);
    EXPECT_TRUE(has_tone());
    EXPECT_EQ(vector_table(), original);
    EXPECT_EQ(sim::blocks().size(), blocks);
    EXPECT_TRUE(std::any_of(sim::blocks().begin(), sim::blocks().end(), [psp](const sim::Block& b) {
        return b.seg == psp;
    })) << "the program block stays allocated";
}

// Room for none up to four of the five stacks: exit 100 before any vector is touched.
TEST_F(InstallTest, TooSmallAHeapEndsTheStartBeforeAnyVectorIsTouched) {
    for (int room = 0; room < HOOK_COUNT; ++room) {
        sim::Config cfg;
        cfg.heap_limit = uint16_t(seam_heap_start() + room * HOOK_STACK_SIZE + HOOK_STACK_SIZE - 1);
        sim::reset(cfg);
        auto table = vector_table();
        int code = 0;
        std::string out = start({}, &code);
        EXPECT_EQ(code, 100) << room;
        EXPECT_FALSE(contains(out, "Previous copy")) << out;
        EXPECT_FALSE(contains(out, "Vestrel installed")) << out;
        EXPECT_EQ(vector_table(), table) << room;
        EXPECT_TRUE(sim::blocks().empty());
    }
}

} // namespace

// A program whose stay-resident request is refused is freed by DOS at its exit, so
// none of the vectors it took may still point into it.
TEST(Install, RefusedResidencyPutsTheVectorsBackBeforeExiting) {
    sim::Config cfg;
    cfg.refuse_resident = true;
    sim::reset(cfg);
    std::vector<uint8_t> before = vector_table();
    int code = 0;
    start({}, &code);
    EXPECT_EQ(code, 107);
    EXPECT_EQ(vector_table(), before);
    EXPECT_TRUE(sim::blocks().empty());
}
