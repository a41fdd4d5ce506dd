// BIOS operations and the simulated keyboard: buffer arithmetic, waiting for keys,
// the original and enhanced services, lock keys and key names.
#include "platform/bios.h"

#include "sim_fixture.h"

namespace {

// Head and tail are offsets in the BIOS data segment, stepping by 2 through the 16 slots from 1Eh
// to 3Ch. Equal values mean an empty buffer, so one slot stays unused and 15 keys fit. The slots
// themselves are left as they are.
void set_buffer(uint16_t head, uint16_t tail) {
    sim::poke16(BDA_SEG, BDA_KBD_HEAD, head);
    sim::poke16(BDA_SEG, BDA_KBD_TAIL, tail);
}

TEST(KbdBuffer, FreeSlotsFollowHeadAndTail) {
    fresh_copy();
    struct Case {
        uint16_t head, tail;
        int free;
    } cases[] = {
        {0x1E, 0x1E, 15}, {0x1E, 0x20, 14}, {0x1E, 0x3C, 0},  {0x20, 0x1E, 0},
        {0x3C, 0x1E, 14}, {0x3C, 0x3A, 0},  {0x30, 0x30, 15}, {0x30, 0x2E, 0},
    };
    for (const Case& c : cases) {
        set_buffer(c.head, c.tail);
        EXPECT_EQ(kbd_free_slots(), c.free) << std::hex << c.head << " " << c.tail;
    }
}

// A stored word has the scan code in its high byte and the character in its low byte: 'a' with
// scan 1Eh is 1E61h. Fifteen keys from 3Ah move the tail by 30 bytes, past the wrap, to 38h, one
// slot behind the head.
TEST(KbdBuffer, StuffBackWrapsAtTheEndAndStopsWhenFull) {
    fresh_copy();
    set_buffer(0x3A, 0x3A);
    ASSERT_EQ(kbd_stuff_key(0, 'a', 0x1E), 0);
    ASSERT_EQ(kbd_stuff_key(0, 'b', 0x30), 0);
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_KBD_TAIL), 0x1E); // wrapped past the last slot
    EXPECT_EQ(sim::peek16(BDA_SEG, 0x3A), 0x1E61);
    EXPECT_EQ(sim::peek16(BDA_SEG, 0x3C), 0x3062);
    int stored = 2;
    while (kbd_stuff_key(0, 'x', 0x2D) == 0) ++stored;
    EXPECT_EQ(stored, 15);
    EXPECT_EQ(kbd_free_slots(), 0);
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_KBD_HEAD), 0x3A); // the full try changed nothing
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_KBD_TAIL), 0x38);
}

TEST(KbdBuffer, StuffFrontGoesBeforeTheWaitingKeysAndWraps) {
    fresh_copy();
    set_buffer(0x20, 0x20);
    ASSERT_EQ(kbd_stuff_key(0, 'b', 0x30), 0);
    ASSERT_EQ(kbd_stuff_key(1, 'a', 0x1E), 0); // head 20h -> 1Eh
    ASSERT_EQ(kbd_stuff_key(1, 'z', 0x2C), 0); // head 1Eh wraps to 3Ch
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_KBD_HEAD), 0x3C);
    uint16_t code;
    std::string order;
    for (int i = 0; i < 3; ++i) {
        kbd_read_key(&code);
        order.push_back(char(code));
    }
    EXPECT_EQ(order, "zab");
    // Starting again from empty, 15 steps backwards from 1Eh go round the ring to 20h. The tail
    // stays at 1Eh, just behind the head, which means full.
    set_buffer(0x1E, 0x1E);
    int stored = 0;
    while (kbd_stuff_key(1, 'q', 0x10) == 0) ++stored;
    EXPECT_EQ(stored, 15);
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_KBD_HEAD), 0x20);
}

TEST(KbdBuffer, StuffKeepsTheInterruptFlag) {
    fresh_copy();
    // Both states are tried because code that simply enabled interrupts at the end would pass with
    // the flag on and fail with it off.
    for (bool on : {false, true}) {
        sim::set_irq(on);
        kbd_stuff_key(0, 'a', 0x1E);
        kbd_free_slots();
        EXPECT_EQ(sim::irq_enabled(), on);
    }
}

TEST(Bios, CallReachesOnlyTheBiosRangeThroughTheVectorTable) {
    fresh_copy();
    int seen = 0;
    // Services are placed at the two ends of the accepted range; 0Fh and 1Dh lie just outside it.
    // The final count of 2 shows that the refused calls ran neither service.
    for (int n : {0x10, 0x1C})
        sim::set_rom_service(uint8_t(n), [&](Regs& r) {
            ++seen;
            r.bx = uint16_t(r.ax + 1);
        });
    BiosRegs r{0x1234, 0, 0, 0, 0};
    EXPECT_EQ(bios_call(0x10, r), 0);
    EXPECT_EQ(r.bx, 0x1235);
    EXPECT_EQ(bios_call(0x1C, r), 0);
    EXPECT_EQ(bios_call(0x0F, r), -1);
    EXPECT_EQ(bios_call(0x1D, r), -1);
    EXPECT_EQ(bios_call(0x21, r), -1);
    EXPECT_EQ(seen, 2);
}

// The returned previous state is what lets a caller put the flag back, also when it was already
// off.
TEST(Bios, InterruptFlagOperationsReportThePreviousState) {
    fresh_copy();
    sim::set_irq(true);
    EXPECT_EQ(interrupts_off(), 1);
    EXPECT_FALSE(sim::irq_enabled());
    EXPECT_EQ(interrupts_off(), 0);
    EXPECT_EQ(interrupts_on(), 0);
    EXPECT_TRUE(sim::irq_enabled());
    EXPECT_EQ(interrupts_on(), 1);
}

TEST(Keyboard, ReadWaitsForScriptedKeysWhileTimePasses) {
    fresh_copy();
    sim::queue_key('x', 0x2D);
    sim::queue_ticks(5);
    sim::queue_key(0, 0x3B); // F1
    uint16_t code = 0;
    // The read starts with interrupts off, yet scripted keys must still arrive while it waits. It
    // returns 1 with a character in code, or 0 with a scan code for a key that has none.
    sim::set_irq(false);
    EXPECT_EQ(kbd_read_key(&code), 1);
    EXPECT_EQ(code, 'x');
    EXPECT_EQ(sim::ticks_elapsed(), uint32_t(sim::KEY_GAP_TICKS));
    EXPECT_EQ(kbd_read_key(&code), 0);
    EXPECT_EQ(code, 0x3B);
    EXPECT_EQ(sim::ticks_elapsed(), uint32_t(sim::KEY_GAP_TICKS + 5 + sim::KEY_GAP_TICKS));
    EXPECT_FALSE(sim::irq_enabled()); // the caller's flag is back
    // The script is empty by now, so this read could wait for ever; run_until_input_end breaks it
    // off and returns true.
    EXPECT_TRUE(sim::run_until_input_end([] {
        uint16_t c;
        kbd_read_key(&c);
    }));
}

TEST(Keyboard, GreyKeysAreE0OnlyForTheEnhancedServices) {
    fresh_copy();
    sim::Key up;
    ASSERT_TRUE(sim::key_by_name("up", &up));
    // Two presses, because service 10h below takes the first key out of the buffer and the kbd_
    // functions need one of their own. Service 11h just looks, and a clear zero flag means that a
    // key is waiting.
    sim::press_key(up);
    sim::press_key(up);
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_KBD_FIRST), 0x48E0);
    Regs r{};
    r.ax = 0x1100;
    seam_int(0x16, r);
    EXPECT_FALSE(r.flags & FLAG_ZF);
    EXPECT_EQ(r.ax, 0x48E0);
    r.ax = 0x1000;
    seam_int(0x16, r);
    EXPECT_EQ(r.ax, 0x48E0);
    // a starts at 1 so that the 0 expected below must have been written in place of E0h.
    uint8_t a = 1, s = 0;
    ASSERT_EQ(kbd_peek_key(&a, &s), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(s, 0x48);
    uint16_t code;
    EXPECT_EQ(kbd_read_key(&code), 0);
    EXPECT_EQ(code, 0x48);
    EXPECT_EQ(kbd_peek_key(&a, &s), 0);
}

TEST(Keyboard, LockKeysToggleFlagsAndAFullBufferDropsKeys) {
    fresh_copy();
    for (const char* name : {"capslock", "numlock", "ins", "numlock"}) {
        sim::Key k;
        ASSERT_TRUE(sim::key_by_name(name, &k));
        sim::press_key(k);
    }
    // The high byte is preset to show that kbd_shift_flags replaces the low byte alone. C0h is 80h
    // for Insert plus 40h for Caps Lock.
    uint16_t w = 0xAB00;
    EXPECT_EQ(kbd_shift_flags(&w), 0xC0); // Caps and Insert on, Num toggled twice
    EXPECT_EQ(w, 0xABC0);
    EXPECT_EQ(kbd_flush(), 1); // only Insert was stored
    // Of these 20 keys the first 15 fit and the later ones are lost. Reading 'a' leaves 14 for the
    // flush to count.
    for (int i = 0; i < 20; ++i) sim::press_key('a' + i, 0x1E);
    EXPECT_EQ(kbd_free_slots(), 0);
    uint16_t code;
    kbd_read_key(&code);
    EXPECT_EQ(code, 'a');
    EXPECT_EQ(kbd_flush(), 14);
}

TEST(Keyboard, KeyInterruptGoesThroughItsVector) {
    fresh_copy();
    FarPtr bios = sim::vector(0x09);
    int seen = 0;
    // The hook counts the interrupt and passes it on to the handler that was there before, which
    // stores the key. The 14 free slots at the end prove that the chain was followed.
    sim::place_code({0, 0x9000}, [&](Regs& r) {
        ++seen;
        seam_call_handler(bios, r);
    });
    sim::set_vector_raw(0x09, {0, 0x9000});
    sim::set_irq(false);
    sim::press_key('q', 0x10);
    EXPECT_EQ(seen, 0); // held until interrupts are enabled
    sim::set_irq(true);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(kbd_free_slots(), 14);
}

TEST(Keyboard, RunningOutOfInputInsideAKeyInterruptLeavesTheMachineUsable) {
    fresh_copy();
    // A keyboard hook that waits for a further key inside the interrupt, as a command
    // mode entered from the keyboard does.
    FarPtr bios = sim::vector(0x09);
    sim::place_code({0, 0x9000}, [bios](Regs& r) {
        seam_call_handler(bios, r);
        uint16_t code;
        kbd_read_key(&code); // the key just stored
        kbd_read_key(&code); // waits: the script is used up
    });
    sim::set_vector_raw(0x09, {0, 0x9000});
    sim::queue_key('a', 0x1E);
    sim::set_irq(false);
    // The loop would return by itself when the script ends, and the result would then be false, as
    // in the last line of this test. True therefore means that the run was broken off inside the
    // hook, during its second read.
    EXPECT_TRUE(sim::run_until_input_end([] {
        while (sim::run_next_input()) {
        }
    }));
    EXPECT_FALSE(sim::irq_enabled()); // as it was when the run began
    // The hook has to go first, or the next key would make it wait again.
    sim::set_vector_raw(0x09, bios);
    sim::set_irq(true);
    sim::press_key('b', 0x30); // interrupts are delivered again
    uint8_t a = 0, sc = 0;
    // Finding 'b' at the front also shows that the hook had taken 'a' out of the buffer.
    ASSERT_EQ(kbd_peek_key(&a, &sc), 1);
    EXPECT_EQ(a, 'b');
    EXPECT_FALSE(sim::run_until_input_end([] {}));
}

// Ctrl with a letter gives the letter's place in the alphabet, 1 to 26, and keeps its scan code.
// Alt with a digit has scan codes of its own, from 78h for 1 to 81h for 0. ctrl+1 is a valid name
// although the BIOS has no code for it, so it succeeds with 0 and 0.
TEST(Keyboard, KeyNamesGiveTheBiosCodes) {
    struct Case {
        const char* name;
        uint8_t ascii, scan;
    } cases[] = {
        {"a", 'a', 0x1E},        {"A", 'A', 0x1E},     {"?", '?', 0x35},
        {"space", ' ', 0x39},    {"enter", 13, 0x1C},  {"esc", 27, 0x01},
        {"backspace", 8, 0x0E},  {"tab", 9, 0x0F},     {"f1", 0, 0x3B},
        {"f10", 0, 0x44},        {"alt+2", 0, 0x79},   {"alt+0", 0, 0x81},
        {"alt+1", 0, 0x78},      {"alt+j", 0, 0x24},   {"alt+S", 0, 0x1F},
        {"ctrl+a", 1, 0x1E},     {"ctrl+z", 26, 0x2C}, {"ctrl+left", 0, 0x73},
        {"ctrl+right", 0, 0x74}, {"del", 0, 0x53},     {"home", 0, 0x47},
        {"pgdn", 0, 0x51},       {"ctrl+2", 0, 0x03},  {"ctrl+6", 0x1E, 0x07},
        {"ctrl+1", 0, 0},
    };
    for (const Case& c : cases) {
        sim::Key k;
        ASSERT_TRUE(sim::key_by_name(c.name, &k)) << c.name;
        EXPECT_EQ(k.ascii, c.ascii) << c.name;
        EXPECT_EQ(k.scan, c.scan) << c.name;
    }
    sim::Key k;
    // Function keys end at f10, a modifier needs exactly one key after it, and a modifier alone is
    // not a key.
    for (const char* bad : {"", "f11", "f0", "alt+", "ctrl+!", "alt+ab", "shift", "\x01"})
        EXPECT_FALSE(sim::key_by_name(bad, &k)) << bad;
}

} // namespace
