// The hook framework on the simulated PC: block format, detection, the dispatcher's
// nesting and slices, the frame's way in and out, and chaining.
#include "hooks/dispatch_frame.h"
#include "hooks/hook_framework.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/resident.h"
#include "platform/runtime.h"
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

// Puts a hook block on interrupt 60h of the simulated machine, raises the interrupt with seam_int
// and checks what the handler, the block and the interrupted code see. The fixture resets the
// machine and makes a current copy, install_test_hook hooks the vector with that copy's first
// block and stack, and test_handler passes control to the lambda a test has stored in g_on_hook.
// Lambdas record what holds while the handler runs, and checks after seam_int cover what was given
// back. A copy has to be current before vr, heap_alloc or hook_install is used, because blocks and
// stacks belong to whichever copy that is.
enum : uint8_t { TEST_VECTOR = 0x60 };
// Fifteen characters and the closing zero fill the 16 bytes that detection compares.
const char IDENT[HOOK_IDENT_SIZE] = "QZ.VORAN.00TEST";

// Test lambdas capture locals by reference, so this must not outlive the test that set it; SetUp
// and TearDown both empty it.
std::function<void(HookRegs*, HookBlock*)> g_on_hook;
// A plain function has one address to store in the block and carries no captures, so the changing
// part goes through g_on_hook. With none set the handler returns without touching the frame.
void test_handler(HookRegs* frame, HookBlock* block) {
    if (g_on_hook) g_on_hook(frame, block);
}

// A copy of the program's data at its own segment, as a start leaves it; its blocks and
// stacks are resident data, so every far address formed from them is real.
uint16_t make_copy(bool started = true) {
    // The order matters: enter_copy makes vr() refer to the new segment, and only then can the
    // record be constructed there and its heap start set. The new copy stays current on return, so
    // a later make_copy also switches away from the earlier one.
    uint16_t seg = sim::dos_alloc(0x1000, 0);
    sim::enter_copy(seg);
    new (&vr()) Resident();
    vr().platform.heap_break = seam_heap_start();
    vr().hooks.live = started;
    return seg;
}

// Uses block 0 of the current copy, so a second call needs another current copy or it overwrites
// the block already on the vector.
HookBlock* install_test_hook(uint8_t n = TEST_VECTOR) {
    HookBlock* block = &vr().hooks.blocks[0];
    void* stack = heap_alloc(HOOK_STACK_SIZE);
    // EXPECT, because the ASSERT macros return without a value and don't compile in a function
    // that returns a pointer.
    EXPECT_EQ(
        hook_install(n, test_handler, IDENT, block, stack, HOOK_SLICE_SIZE, HOOK_NESTING_LIMIT), 0);
    return block;
}

struct HookTest : testing::Test {
    // The reset comes before make_copy, since the copy's segment is allocated on the machine being
    // reset.
    void SetUp() override {
        sim::reset();
        g_on_hook = nullptr;
        copy = make_copy();
    }
    void TearDown() override { g_on_hook = nullptr; }
    // Segment of the fixture's copy. It is expected as the handler's DS and ES and as the owner
    // PSP, and it keeps naming this copy when a test makes another one current.
    uint16_t copy = 0;
};

// Compares raw bytes, so a change in a register the test didn't single out is caught too.
bool same_regs(const Regs& a, const Regs& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(HookTest, InstallFillsTheBlockAndTakesTheVector) {
    for (bool enabled : {true, false}) {
        sim::reset();
        copy = make_copy();
        HookBlock* block = &vr().hooks.blocks[2];
        // Fills the block with a value unlike any expected byte, so that zeros found later were
        // written by the install and EEh marks bytes it left alone.
        std::memset(block, 0xEE, sizeof *block);
        void* stack = heap_alloc(HOOK_STACK_SIZE);
        // Read before the install, which replaces it; prev_vector has to equal this value for
        // chaining to work.
        FarPtr before = sim::vector(TEST_VECTOR);
        // Both states are tried because the install must hand back the interrupt flag it found:
        // ending with interrupts enabled regardless would fail the second pass.
        sim::set_irq(enabled);
        ASSERT_EQ(hook_install(TEST_VECTOR, test_handler, IDENT, block, stack, 400, 4), 0);
        EXPECT_EQ(sim::irq_enabled(), enabled);

        // The vector points at the block itself, so its first bytes run as code and their offsets
        // are part of the format. A check by field name alone would miss a shifted layout.
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(block);
        FarPtr at = far_address(block);
        EXPECT_TRUE(far_equal(sim::vector(TEST_VECTOR), at));
        // 90h is a NOP and 9Ah a far CALL whose four operand bytes, 2 to 5, are dispatch_target.
        // CFh at 6 is IRET and CBh at 7 is RETF.
        EXPECT_EQ(raw[0], 0x90);
        EXPECT_EQ(raw[1], 0x9A);
        EXPECT_TRUE(far_equal(block->dispatch_target, seam_dispatch_entry()));
        EXPECT_EQ(raw[6], 0xCF);
        EXPECT_EQ(raw[7], 0xCB);
        EXPECT_TRUE(far_equal(block->stack_base, far_address(stack)));
        EXPECT_EQ(block->slice_size, 400);
        // With no call active, stack_top equals the base: it moves up by one slice per nesting
        // level, so the first handler gets base to base + 400.
        EXPECT_EQ(block->stack_top, far_address(stack).off);
        EXPECT_EQ(block->handler_ds, copy);
        EXPECT_EQ(block->handler_es, copy);
        EXPECT_TRUE(far_equal(block->handler, seam_handler_address(test_handler)));
        EXPECT_EQ(block->owner_psp, copy);
        EXPECT_TRUE(far_equal(block->prev_vector, before));
        EXPECT_EQ(block->nesting, 0);
        EXPECT_EQ(block->nesting_limit, 4);
        // The second word is the bitwise complement of the first: 5652h + A9ADh = FFFFh.
        EXPECT_EQ(sim::peek16(at.seg, uint16_t(at.off + 34)), 0x5652);
        EXPECT_EQ(sim::peek16(at.seg, uint16_t(at.off + 36)), 0xA9AD);
        EXPECT_EQ(std::memcmp(raw + 38, IDENT, 16), 0);
        for (int i : {54, 55, 56, 57, 62, 63, 64, 65, 66, 67}) EXPECT_EQ(raw[i], 0) << i;
        for (int i : {58, 59, 60, 61}) EXPECT_EQ(raw[i], 0xEE) << "reserved bytes not written";
    }
}

TEST_F(HookTest, InstallOutsideTheVectorRangeChangesNothing) {
    // The nearest values on either side of the valid range 0 to 255. The 1024 bytes saved below
    // are the whole vector table, 256 entries of four bytes.
    for (int n : {256, -1}) {
        std::vector<uint8_t> table(sim::mem(), sim::mem() + 1024);
        HookBlock* block = &vr().hooks.blocks[0];
        // A known fill shows that a refused install leaves the block alone too, not just the
        // vectors.
        std::memset(block, 0x11, sizeof *block);
        EXPECT_EQ(hook_install(n, test_handler, IDENT, block, heap_alloc(HOOK_STACK_SIZE), 400, 4),
                  1);
        EXPECT_TRUE(std::equal(table.begin(), table.end(), sim::mem())) << n;
        for (size_t i = 0; i < sizeof *block; ++i)
            EXPECT_EQ(reinterpret_cast<uint8_t*>(block)[i], 0x11);
    }
}

// Detection reads another copy's block through the vector alone: the block below lives
// in the first copy's memory and the detecting copy is a second one.
TEST_F(HookTest, DetectAcceptsOnlyAnExactBlock) {
    HookBlock* installed = install_test_hook();
    FarPtr block_at = far_address(installed);
    FarPtr prev = installed->prev_vector;
    // A case flips the lowest bit of one byte of the block, or none. Result 0 is a match, 1 a
    // vector that doesn't lead to a matching block, 2 a number outside the table.
    struct Case {
        const char* what;
        int offset; // byte of the block to change; -1 none
        int n;
        int result;
    } cases[] = {
        {"exact block", -1, TEST_VECTOR, 0},
        {"sixteenth byte differs", 38 + 15, TEST_VECTOR, 1},
        {"first text byte differs", 38, TEST_VECTOR, 1},
        {"signature differs", 34, TEST_VECTOR, 1},
        {"signature check differs", 37, TEST_VECTOR, 1},
        {"vector outside the range", -1, 256, 2},
        {"ROM vector", -1, 0x61, 1},
    };
    // The copy member still holds the first segment, which is why got_owner is compared with it
    // further down.
    make_copy(); // the detecting start
    for (const Case& c : cases) {
        // The block's 68 bytes are put back at the end of the pass, so a case differs from the
        // exact block in its own byte alone.
        std::vector<uint8_t> saved(sim::mem() + sim::linear(block_at),
                                   sim::mem() + sim::linear(block_at) + 68);
        if (c.offset >= 0) sim::mem()[sim::linear(block_at) + c.offset] ^= 0x01;
        // Marker values: on a mismatch both outputs must still hold them.
        FarPtr got_prev = {0x1111, 0x2222};
        uint16_t got_owner = 0x3333;
        std::vector<std::pair<int, int>> reads; // offset from the block, length
        // Keeps the reads made from the block's segment and drops far copies from elsewhere. The
        // watcher refers to reads, a local of this pass, so it is taken off before the pass ends.
        sim::watch_far_copies([&](FarPtr, FarPtr src, uint16_t n) {
            if (src.seg == block_at.seg) reads.push_back({src.off - block_at.off, n});
        });
        EXPECT_EQ(hook_detect(c.n, IDENT, &got_prev, &got_owner), c.result) << c.what;
        sim::watch_far_copies(nullptr);
        if (c.result == 0) {
            // The signature words, the whole text, then prev_vector and owner_psp.
            EXPECT_EQ(reads, (std::vector<std::pair<int, int>>{{34, 4}, {38, 16}, {24, 6}}));
            EXPECT_TRUE(far_equal(got_prev, prev));
            EXPECT_EQ(got_owner, copy);
        } else {
            EXPECT_TRUE(far_equal(got_prev, {0x1111, 0x2222})) << c.what << ": nothing written";
            EXPECT_EQ(got_owner, 0x3333) << c.what;
        }
        std::copy(saved.begin(), saved.end(), sim::mem() + sim::linear(block_at));
    }
}

TEST_F(HookTest, HandlerGetsTheInterruptedCodesFrameOnItsSlice) {
    HookBlock* block = install_test_hook();
    FarPtr base = block->stack_base;
    const FarPtr app_stack = {0x0200, 0x5000};
    std::memset(sim::mem() + sim::linear({0, 0x5000}), 0xA5, 0x200);
    sim::set_stack_pointer(app_stack);
    sim::set_code_position({0x1234, 0x4321});
    sim::enter_copy(0x5000 - 0x10); // another program is running

    HookRegs seen{};
    uint16_t seen_ds = 0, seen_top = 0;
    bool seen_if = true;
    FarPtr seen_sp{};
    std::vector<uint8_t> return_frame;
    g_on_hook = [&](HookRegs* f, HookBlock* b) {
        seen = *f;
        seen_ds = sim::current_ds();
        seen_top = b->stack_top;
        seen_if = sim::irq_enabled();
        seen_sp = sim::stack_pointer();
        const uint8_t* m = sim::mem() + sim::linear({f->sp, f->ss});
        return_frame.assign(m, m + 6);
        // The frame is resident data of the copy, at the top of the current slice.
        FarPtr fa = far_address(f);
        EXPECT_EQ(fa.seg, base.seg);
        EXPECT_GE(fa.off, base.off);
        EXPECT_LE(fa.off + sizeof(HookRegs), b->stack_top);
        // Where the real-mode dispatcher puts it: the low end of its record at the top.
        EXPECT_EQ(fa.off, b->stack_top - sizeof(DispatchTop));
    };
    Regs r{0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808, 0x0909, 0x0AD5};
    sim::set_irq(true);
    seam_int(TEST_VECTOR, r);

    EXPECT_EQ(seen.ax, 0x0101);
    EXPECT_EQ(seen.bx, 0x0202);
    EXPECT_EQ(seen.cx, 0x0303);
    EXPECT_EQ(seen.dx, 0x0404);
    EXPECT_EQ(seen.si, 0x0505);
    EXPECT_EQ(seen.di, 0x0606);
    EXPECT_EQ(seen.bp, 0x0707);
    EXPECT_EQ(seen.ds, 0x0808);
    EXPECT_EQ(seen.es, 0x0909);
    EXPECT_EQ(seen.flags, 0x0AD5 | FLAG_IF);
    EXPECT_EQ(seen.ss, 0x5000);
    EXPECT_EQ(seen.sp, 0x0200 - 6);
    EXPECT_EQ(seen.cs, 0x4321);
    EXPECT_EQ(seen.ip, 0x1234);
    EXPECT_EQ(return_frame, (std::vector<uint8_t>{0x34, 0x12, 0x21, 0x43, 0xD5, 0x0A | 0x02}));
    EXPECT_EQ(seen_ds, copy) << "the handler runs on its own copy's data";
    EXPECT_EQ(seen_top, base.off + 400);
    EXPECT_FALSE(seen_if) << "an interrupt enters its handler with interrupts disabled";
    EXPECT_EQ(seen_sp.seg, base.seg);
    EXPECT_GT(seen_sp.off, base.off);
    EXPECT_LT(seen_sp.off, base.off + 400);

    // Back in the interrupted code: its stack as it was below the 6 + 28 bytes, its
    // stack pointer, data and interrupt flag as before.
    EXPECT_TRUE(far_equal(sim::stack_pointer(), app_stack));
    EXPECT_TRUE(far_equal(sim::code_position(), {0x1234, 0x4321}));
    EXPECT_EQ(sim::current_ds(), 0x5000 - 0x10);
    EXPECT_TRUE(sim::irq_enabled());
    const uint8_t* s = sim::mem() + sim::linear({0, 0x5000});
    for (int off = 0; off < 0x200 - 34; ++off) ASSERT_EQ(s[off], 0xA5) << off;
    EXPECT_NE(s[0x200 - 34], 0xA5) << "the level word is the lowest of the 28 bytes";
    EXPECT_EQ(block->nesting, 0);
    EXPECT_EQ(block->stack_top, base.off);
}

TEST_F(HookTest, FrameWrittenBackIsWhatTheInterruptedCodeSees) {
    install_test_hook();
    // change edits the frame inside the handler and expect makes the same edit to the caller's
    // registers. Everything a case doesn't name must come back as it went in.
    struct Case {
        const char* what;
        std::function<void(HookRegs*)> change;
        std::function<void(Regs&)> expect;
    } cases[] = {
        {"zero flag", [](HookRegs* f) { f->flags |= FLAG_ZF; },
         [](Regs& r) { r.flags |= FLAG_ZF; }},
        {"AX 0", [](HookRegs* f) { f->ax = 0; }, [](Regs& r) { r.ax = 0; }},
        {"every register",
         [](HookRegs* f) {
             f->bx = 0xB0B0, f->cx = 0xC0C0, f->dx = 0xD0D0, f->si = 0x5151, f->di = 0xD1D1;
             f->bp = 0xB9B9, f->ds = 0xD5D5, f->es = 0xE5E5, f->flags &= uint16_t(~FLAG_CF);
             // The interrupted stack segment can't be changed through the frame; the stack pointer
             // check below covers this.
             f->ss = 0x9999; // ignored
         },
         [](Regs& r) {
             r.bx = 0xB0B0, r.cx = 0xC0C0, r.dx = 0xD0D0, r.si = 0x5151, r.di = 0xD1D1;
             r.bp = 0xB9B9, r.ds = 0xD5D5, r.es = 0xE5E5, r.flags &= uint16_t(~FLAG_CF);
         }},
    };
    for (const Case& c : cases) {
        g_on_hook = [&](HookRegs* f, HookBlock*) { c.change(f); };
        // With interrupts off, the flags the caller gets back differ from those it passed only by
        // the case's own change.
        sim::set_irq(false);
        // Carry starts set, so the last case can show it cleared and the others show it kept.
        Regs r{0x1111, 2, 3, 4, 5, 6, 7, 8, 9, FLAG_CF};
        Regs want = r;
        c.expect(want);
        FarPtr sp = sim::stack_pointer();
        seam_int(TEST_VECTOR, r);
        EXPECT_TRUE(same_regs(r, want)) << c.what;
        EXPECT_TRUE(far_equal(sim::stack_pointer(), sp)) << c.what;
    }
}

// A handler that moves the return frame: the interrupted code resumes at the frame's
// cs:ip with its flags, popped from the new address.
TEST_F(HookTest, MovedReturnFrameResumesAtTheFramesAddress) {
    install_test_hook();
    const FarPtr app_stack = {0x0200, 0x5000};
    sim::set_stack_pointer(app_stack);
    sim::set_code_position({0x1234, 0x4321});
    g_on_hook = [](HookRegs* f, HookBlock*) {
        // The frame's sp goes from 01FAh to 01F8h. Popping the six bytes of the return frame from
        // there ends at 01FEh, two below the original 0200h.
        f->sp = uint16_t(f->sp - 2);
        f->ip = 0x5678;
        f->flags |= FLAG_ZF;
    };
    sim::set_irq(false);
    Regs r{};
    seam_int(TEST_VECTOR, r);
    EXPECT_TRUE(far_equal(sim::code_position(), {0x5678, 0x4321}));
    EXPECT_TRUE(far_equal(sim::stack_pointer(), {0x0200 - 2, 0x5000}));
    EXPECT_TRUE(r.flags & FLAG_ZF);
}

TEST_F(HookTest, NestedCallsRunOnTheNextSlicesAndGiveThemBack) {
    HookBlock* block = install_test_hook();
    uint16_t base = block->stack_base.off;
    std::vector<uint16_t> tops, frame_sp;
    g_on_hook = [&](HookRegs* f, HookBlock* b) {
        tops.push_back(b->stack_top);
        frame_sp.push_back(f->sp);
        // nesting already counts the running call: it is 1 in the outer handler, which raises the
        // interrupt again, and 2 in the inner one, which stops.
        if (b->nesting < 2) {
            Regs inner{};
            seam_int(TEST_VECTOR, inner);
        }
    };
    Regs r{};
    seam_int(TEST_VECTOR, r);
    EXPECT_EQ(tops, (std::vector<uint16_t>{uint16_t(base + 400), uint16_t(base + 800)}));
    ASSERT_EQ(frame_sp.size(), 2u);
    // The inner call's return frame lies on the outer call's slice.
    EXPECT_GT(frame_sp[1], base);
    // The inner INT pushes its return frame on the stack in use, which is the first slice, so its
    // sp lies between base and base + 400 although its handler runs on the second.
    EXPECT_LT(frame_sp[1], base + 400);
    EXPECT_EQ(block->nesting, 0);
    EXPECT_EQ(block->stack_top, base);
}

TEST_F(HookTest, FifthEntryIsDismissedWithEverythingUnchanged) {
    HookBlock* block = install_test_hook();
    int calls = 0;
    bool checked = false;
    g_on_hook = [&](HookRegs*, HookBlock* b) {
        ++calls;
        // Raises the interrupt from inside the handler until four calls are active; the fourth
        // goes on to try the fifth.
        if (b->nesting < 4) {
            Regs inner{};
            seam_int(TEST_VECTOR, inner);
            return;
        }
        // The whole 64 KB segment of the copy is saved, so the comparison covers the slices as
        // well as the block and the rest of the copy's data.
        std::vector<uint8_t> stack(sim::mem() + sim::linear({0, b->stack_base.seg}),
                                   sim::mem() + sim::linear({0, b->stack_base.seg}) + 0x10000);
        FarPtr sp = sim::stack_pointer();
        Regs fifth{0xA1A1, 0xB1B1, 0xC1C1, 0xD1D1, 0x5151,
                   0xD2D2, 0xB2B2, 0xD5D5, 0xE5E5, FLAG_ZF | FLAG_CF | 0x0002};
        Regs before = fifth;
        seam_int(TEST_VECTOR, fifth);
        checked = true;
        EXPECT_TRUE(same_regs(fifth, before));
        EXPECT_TRUE(far_equal(sim::stack_pointer(), sp));
        EXPECT_EQ(b->nesting, 4);
        // All four slices are in use, 4 * 400 = 1600, and the dismissed entry must not take a
        // further one.
        EXPECT_EQ(b->stack_top, b->stack_base.off + 1600);
        // Only the bytes below SP (scratch) may differ.
        const uint8_t* now = sim::mem() + sim::linear({0, b->stack_base.seg});
        EXPECT_TRUE(std::equal(stack.begin() + sp.off, stack.end(), now + sp.off));
    };
    Regs r{};
    seam_int(TEST_VECTOR, r);
    // The checks on the fifth entry sit in the deepest call, so without this flag the test would
    // pass if that depth was never reached.
    EXPECT_TRUE(checked);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(block->nesting, 0);
    EXPECT_EQ(block->stack_top, block->stack_base.off);
}

// A handler that left a deeper level without its return (as a longjmp out of an inner
// call would) leaves nesting above its own level; the slices still all come back.
TEST_F(HookTest, InnerCallsThatNeverReturnedGiveBackTheirSlices) {
    HookBlock* block = install_test_hook();
    uint16_t base = block->stack_base.off;
    // Slices are 400 bytes, so nesting 3 goes with base + 1200. In the first case the single
    // return at level 1 must give back all three; in the third the returns at levels 2 and 1 give
    // them back between them.
    struct Case {
        const char* what;
        uint16_t level; // the call that changes the bookkeeping
        uint16_t nesting_left, top_left;
        uint16_t top_after;
    } cases[] = {
        {"two inner calls lost", 1, 3, uint16_t(base + 1200), base},
        {"nothing lost", 1, 1, uint16_t(base + 400), base},
        {"one inner call lost, seen two levels up", 2, 3, uint16_t(base + 1200), base},
        // The level-2 call finds nesting 0: it keeps stack_top; the level-1 call gives
        // back one slice.
        {"nesting lowered below the level", 2, 0, uint16_t(base + 800), uint16_t(base + 400)},
    };
    for (const Case& c : cases) {
        // Set by hand for each case, because the case with nesting lowered ends with stack_top one
        // slice above the base.
        block->nesting = 0;
        block->stack_top = base;
        g_on_hook = [&](HookRegs*, HookBlock* b) {
            // Calls itself until the case's level is reached. Just that call changes the
            // bookkeeping; the outer ones return normally and so exercise the dispatcher's repair.
            if (b->nesting < c.level) {
                Regs inner{};
                seam_int(TEST_VECTOR, inner);
                return;
            }
            b->nesting = c.nesting_left;
            b->stack_top = c.top_left;
        };
        Regs r{};
        seam_int(TEST_VECTOR, r);
        EXPECT_EQ(block->nesting, 0) << c.what;
        EXPECT_EQ(block->stack_top, c.top_after) << c.what;
    }
}

TEST_F(HookTest, ChainGivesThePreviousHandlersRegistersAndKeepsTheInterruptFlag) {
    Regs got{};
    bool prev_if = true;
    // Stands in for the previous handler at 9000:0000. It changes some registers and leaves the
    // others, so both directions of the copy can be checked.
    sim::place_code({0x0000, 0x9000}, [&](Regs& r) {
        got = r;
        prev_if = sim::irq_enabled();
        r.ax = 0xCAFE;
        r.bx = 0xBEEF;
        r.si = 0x5150;
        r.es = 0xE500;
        // Sets zero and interrupt, clears carry and leaves trap: CF, TF and IF go in and ZF, TF
        // and IF come back.
        r.flags = uint16_t((r.flags | FLAG_ZF | FLAG_IF) & ~FLAG_CF);
    });
    for (bool enabled : {true, false}) {
        FarPtr prev = {0x0000, 0x9000};
        // The order differs from Regs: bp comes after flags. The words 5555h, 6666h, 7777h and
        // 8888h fill ip, cs, sp and ss, which chaining must leave as they are.
        HookRegs frame{1, 2,      3,     4, 5, 6, 7, 8, 0x5555, 0x6666, FLAG_CF | FLAG_TF | FLAG_IF,
                       9, 0x7777, 0x8888};
        sim::set_irq(enabled);
        EXPECT_EQ(hook_chain(&prev, &frame), 0);
        // The handler returned flags with IF set, yet the caller's own interrupt state stays what
        // it was: the returned flags go into the frame alone.
        EXPECT_EQ(sim::irq_enabled(), enabled);
        EXPECT_FALSE(prev_if) << "entered as an INT instruction enters";
        EXPECT_EQ(got.ax, 1);
        EXPECT_EQ(got.dx, 4);
        EXPECT_EQ(got.di, 6);
        EXPECT_EQ(got.ds, 7);
        EXPECT_EQ(got.es, 8);
        EXPECT_EQ(got.bp, 9);
        EXPECT_EQ(got.flags, FLAG_CF | FLAG_TF | FLAG_IF) << "its return frame holds the flags";
        HookRegs want{0xCAFE,
                      0xBEEF,
                      3,
                      4,
                      0x5150,
                      6,
                      7,
                      0xE500,
                      0x5555,
                      0x6666,
                      FLAG_ZF | FLAG_TF | FLAG_IF,
                      9,
                      0x7777,
                      0x8888};
        EXPECT_EQ(std::memcmp(&frame, &want, sizeof frame), 0);
    }

    // A null previous vector means there is nothing to call: the result is 1 and the frame keeps
    // its contents.
    FarPtr none = {0, 0};
    HookRegs frame{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    HookRegs before = frame;
    EXPECT_EQ(hook_chain(&none, &frame), 1);
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0);
}

// Inside a handler the seam refuses BIOS and DOS calls and chaining that would leave
// too little room above the slice's stack limit, calling nothing and changing nothing;
// with exactly the room they go through. Outside handlers the limit is 0 again.
TEST_F(HookTest, CallsWithoutRoomAboveTheStackLimitAreRefused) {
    int prev_calls = 0;
    sim::place_code({0x0000, 0x9000}, [&](Regs& r) {
        ++prev_calls;
        r.ax = 0x1234;
    });
    // Placed before the install, so that the block's prev_vector leads to the counting code above.
    sim::set_vector_raw(TEST_VECTOR, {0x0000, 0x9000});
    install_test_hook();
    // Filled inside the handler and checked after it, once the normal stack is back.
    struct Seen {
        uint16_t limit_in_handler, slice_low;
        int bios, dos, chain; // results with one word too little room, then with enough
        bool bios_regs_kept, frame_kept;
        int bios_calls, prev_calls;
        int bios_ok, dos_ok, chain_ok;
    } seen{};
    g_on_hook = [&](HookRegs* f, HookBlock* b) {
        const FarPtr sp = sim::stack_pointer();
        seen.limit_in_handler = sim::stack_limit();
        seen.slice_low = uint16_t(b->stack_top - b->slice_size);
        // The lowest SP at which a call is still allowed. One word less, fits - 2, must be
        // refused, which pins the limit from both sides.
        const uint16_t fits = uint16_t(sim::stack_limit() + sim::SEAM_CALL_ROOM);
        sim::set_stack_pointer({uint16_t(fits - 2), sp.seg});
        // The count so far is subtracted later, so earlier calls of this video function don't
        // matter.
        const int video_calls = sim::video_calls(0x0F);
        BiosRegs r{0x0F00, 0x1111, 0x2222, 0x3333, 0x4444};
        seen.bios = bios_call(0x10, r);
        seen.bios_regs_kept = r.ax == 0x0F00 && r.bx == 0x1111 && r.flags == 0x4444;
        seen.bios_calls = sim::video_calls(0x0F) - video_calls;
        seen.dos = dos_close(5);
        const HookRegs before = *f;
        seen.chain = hook_chain(&b->prev_vector, f);
        seen.frame_kept = std::memcmp(&before, f, sizeof before) == 0;
        // Taken before the successful chain below, which raises the counter to 1.
        seen.prev_calls = prev_calls;
        sim::set_stack_pointer({fits, sp.seg});
        seen.bios_ok = bios_call(0x10, r);
        seen.dos_ok = dos_close(5);
        seen.chain_ok = hook_chain(&b->prev_vector, f);
        // The handler has to leave with the stack pointer it was entered with, since its return
        // path runs on this stack.
        sim::set_stack_pointer(sp);
    };
    Regs r{};
    ASSERT_EQ(seam_int(TEST_VECTOR, r), 0);
    // The limit lies six bytes above the bottom of the slice, not at the bottom itself.
    EXPECT_EQ(seen.limit_in_handler, seen.slice_low + 6);
    EXPECT_EQ(seen.bios, -1);
    EXPECT_TRUE(seen.bios_regs_kept);
    EXPECT_EQ(seen.bios_calls, 0) << "nothing called";
    EXPECT_EQ(seen.dos, -1);
    EXPECT_EQ(seen.chain, 1);
    EXPECT_TRUE(seen.frame_kept);
    EXPECT_EQ(seen.prev_calls, 0);
    EXPECT_EQ(seen.bios_ok, 0);
    EXPECT_EQ(seen.dos_ok, 6) << "DOS answered: invalid handle";
    EXPECT_EQ(seen.chain_ok, 0);
    EXPECT_EQ(prev_calls, 1);
    EXPECT_EQ(sim::stack_limit(), 0);
    // Outside handlers only the bottom of the segment limits a call.
    const FarPtr sp = sim::stack_pointer();
    // With the limit at 0 the same rule reads SP >= SEAM_CALL_ROOM, so one word below that is
    // refused and the exact value passes.
    sim::set_stack_pointer({uint16_t(sim::SEAM_CALL_ROOM - 2), sp.seg});
    Regs low{};
    low.ax = 0x0F00;
    EXPECT_EQ(seam_int(0x10, low), -1);
    EXPECT_EQ(low.ax, 0x0F00);
    sim::set_stack_pointer({sim::SEAM_CALL_ROOM, sp.seg});
    EXPECT_EQ(seam_int(0x10, low), 0);
    sim::set_stack_pointer(sp);
}

// Until its start-up has finished, a copy's hooks only pass the interrupt on: the test
// every handler starts with.
TEST_F(HookTest, HooksOnlyChainUntilStartUpHasFinished) {
    int previous = 0, handler = 0;
    sim::place_code({0x0000, 0x9000}, [&](Regs& r) {
        ++previous;
        r.ax = 0x4242;
    });
    sim::set_vector_raw(TEST_VECTOR, {0x0000, 0x9000});
    install_test_hook();
    g_on_hook = [&](HookRegs* f, HookBlock* b) {
        // When this returns true the interrupt has already been passed to the previous handler, so
        // the handler must return at once: going on would chain twice or overwrite the previous
        // handler's AX.
        if (hook_held_back(f, b)) return;
        ++handler;
        f->ax = 0x1313;
    };
    // make_copy marks the copy as started, so the unfinished state is set by hand.
    vr().hooks.live = 0;
    Regs r{};
    seam_int(TEST_VECTOR, r);
    EXPECT_EQ(handler, 0);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(r.ax, 0x4242);
    vr().hooks.live = 1;
    seam_int(TEST_VECTOR, r);
    EXPECT_EQ(handler, 1);
    EXPECT_EQ(r.ax, 0x1313);
}

// A second copy hooked on top of the first: each handler runs on its own copy's data.
TEST_F(HookTest, TwoCopiesAreTwoDataImages) {
    uint16_t first = copy;
    install_test_hook();
    // The new copy becomes current, so the next install uses its block 0 and stores the first
    // copy's block as prev_vector. The interrupt then enters the second copy and chains down to
    // the first.
    uint16_t second = make_copy();
    install_test_hook();
    std::vector<uint16_t> order;
    g_on_hook = [&](HookRegs* f, HookBlock* b) {
        order.push_back(sim::current_ds());
        // vr() follows the current DS, so the one shared lambda counts in whichever copy is
        // running. A missed switch would leave 2 in one copy and 0 in the other.
        ++vr().commands.poll_count;
        hook_chain(&b->prev_vector, f);
    };
    sim::enter_copy(0); // the interrupted code is neither copy
    Regs r{};
    seam_int(TEST_VECTOR, r);
    EXPECT_EQ(order, (std::vector<uint16_t>{second, first}));
    // Makes each copy current in turn to read its own counter and to see that its block was left
    // with no call active.
    for (uint16_t ds : {first, second}) {
        sim::enter_copy(ds);
        EXPECT_EQ(vr().commands.poll_count, 1) << std::hex << ds;
        EXPECT_EQ(vr().hooks.blocks[0].nesting, 0);
    }
}

} // namespace
