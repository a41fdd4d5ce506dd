// The simulated keyboard: the controller latch on port 60h, the BIOS keyboard
// interrupt 09h storing keys in the BIOS data area buffer, the BIOS keyboard services
// 16h, scripted input and the names of scripted keys.
#include "platform/hw/bda.h"
#include "platform/hw/keyboard.h"
#include "platform/sim/sim.h"

#include <cctype>
#include <cstdlib>
#include <deque>

namespace sim {
namespace {

enum : uint16_t {
    SHIFT_FLAGS = BDA_SHIFT_FLAGS,
    SHIFT_FLAGS2 = BDA_SHIFT_FLAGS2,
    HEAD = BDA_KBD_HEAD,
    TAIL = BDA_KBD_TAIL,
    FIRST = BDA_KBD_FIRST,
    END = BDA_KBD_END,
    BUF_START = BDA_KBD_BUF_START,
    BUF_END = BDA_KBD_BUF_END,
};

std::deque<Key> g_latched; // keys the controller holds for the next interrupt
struct Input {
    bool is_key;
    Key key;
    int ticks;
    uint32_t id;
};
std::deque<Input> g_input;
int g_empty_peeks = 0; // in a row, since the last scripted event or key
uint32_t g_input_ids = 0;

uint16_t next_slot(uint16_t off) {
    off = uint16_t(off + 2);
    return off >= END ? uint16_t(FIRST) : off;
}

bool buffer_empty() {
    return peek16(BDA_SEG, HEAD) == peek16(BDA_SEG, TAIL);
}

// Stores a key at the tail as the BIOS does; a full buffer drops it.
bool buffer_store(uint16_t key) {
    uint16_t tail = peek16(BDA_SEG, TAIL);
    uint16_t nt = next_slot(tail);
    if (nt == peek16(BDA_SEG, HEAD)) return false;
    poke16(BDA_SEG, tail, key);
    poke16(BDA_SEG, TAIL, nt);
    return true;
}

uint16_t buffer_front() {
    return peek16(BDA_SEG, peek16(BDA_SEG, HEAD));
}

void buffer_drop_front() {
    poke16(BDA_SEG, HEAD, next_slot(peek16(BDA_SEG, HEAD)));
}

// The BIOS keyboard interrupt: takes the latched key, acts on the lock keys, stores
// the others. The shift keys are held only while their key is handled.
void int09(Regs&) {
    (void)port_in(KBC_DATA);
    if (g_latched.empty()) return;
    Key k = g_latched.front();
    g_latched.pop_front();
    uint8_t locks = uint8_t(peek8(BDA_SEG, SHIFT_FLAGS) & LOCK_KEYS);
    poke8(BDA_SEG, SHIFT_FLAGS, uint8_t(locks | (k.shifts & SHIFT_KEYS)));
    bool lock_only = false;
    if (k.ascii == 0) {
        switch (k.scan) {
        case SCAN_CAPS_LOCK: locks ^= LOCK_CAPS, lock_only = true; break;
        case SCAN_NUM_LOCK: locks ^= LOCK_NUM, lock_only = true; break;
        case SCAN_SCROLL_LOCK: locks ^= LOCK_SCROLL, lock_only = true; break;
        case SCAN_INSERT: locks ^= LOCK_INSERT; break; // and the key is stored
        default: break;
        }
    }
    if (!lock_only && (k.ascii || k.scan)) buffer_store(word(k.scan, k.grey ? 0xE0 : k.ascii));
    poke8(BDA_SEG, SHIFT_FLAGS, locks);
}

// Grey keys are stored with E0h; the original functions report them as the keypad
// keys (AL 00h) as a real BIOS does.
uint16_t report(uint16_t key, bool enhanced) {
    if (!enhanced && lo(key) == 0xE0 && hi(key) != 0) return word(hi(key), 0);
    return key;
}

// A wait enables interrupts, as the BIOS does, so that the next scripted key (and
// the ticks before it) can arrive.
void wait_for_key() {
    while (buffer_empty()) {
        set_irq(true);
        await_input();
        set_irq(false);
    }
}

void int16(Regs& r) {
    uint8_t ah = hi(r.ax);
    bool enhanced = ah >= 0x10;
    switch (ah) {
    case 0x00:
    case 0x10:
        wait_for_key();
        r.ax = report(buffer_front(), enhanced);
        buffer_drop_front();
        return;
    case 0x01:
    case 0x11:
        // A program that does nothing but peek is waiting too: after a long run of empty
        // peeks the next scripted event happens, as the user's next key would, and with
        // interrupts enabled before the look, as the BIOS has them, the peek reports it.
        if (buffer_empty() && ++g_empty_peeks >= SPIN_PEEKS) {
            g_empty_peeks = 0;
            set_irq(true);
            await_input();
            set_irq(false);
        }
        if (buffer_empty()) {
            r.flags |= FLAG_ZF;
        } else {
            r.flags &= uint16_t(~FLAG_ZF);
            r.ax = report(buffer_front(), enhanced);
        }
        return;
    case 0x02: r.ax = word(hi(r.ax), peek8(BDA_SEG, SHIFT_FLAGS)); return;
    case 0x12: r.ax = word(peek8(BDA_SEG, SHIFT_FLAGS2), peek8(BDA_SEG, SHIFT_FLAGS)); return;
    case 0x05: r.ax = word(hi(r.ax), buffer_store(r.cx) ? 0 : 1); return;
    default: return;
    }
}

// ---- key names ---------------------------------------------------------------
struct Named {
    const char* name;
    uint8_t ascii, scan;
    bool grey;
};
constexpr Named NAMED[] = {
    {"space", 0x20, 0x39, false},
    {"enter", 0x0D, 0x1C, false},
    {"esc", 0x1B, 0x01, false},
    {"backspace", 0x08, 0x0E, false},
    {"tab", 0x09, 0x0F, false},
    {"del", 0x00, 0x53, true},
    {"ins", 0x00, 0x52, true},
    {"up", 0x00, 0x48, true},
    {"down", 0x00, 0x50, true},
    {"left", 0x00, 0x4B, true},
    {"right", 0x00, 0x4D, true},
    {"home", 0x00, 0x47, true},
    {"end", 0x00, 0x4F, true},
    {"pgup", 0x00, 0x49, true},
    {"pgdn", 0x00, 0x51, true},
    {"ctrl+left", 0x00, 0x73, true},
    {"ctrl+right", 0x00, 0x74, true},
    {"capslock", 0x00, SCAN_CAPS_LOCK, false},
    {"numlock", 0x00, SCAN_NUM_LOCK, false},
    {"scrolllock", 0x00, SCAN_SCROLL_LOCK, false},
};

// Scan codes of the US layout: the unshifted and the shifted character of each key.
struct CharKey {
    uint8_t scan;
    char plain, shifted;
};
constexpr CharKey CHAR_KEYS[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

const CharKey* char_key(char c, bool* shifted) {
    for (const CharKey& k : CHAR_KEYS) {
        if (k.plain == c || k.shifted == c) {
            *shifted = k.shifted == c && k.plain != c;
            return &k;
        }
    }
    return nullptr;
}

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool key_by_name(const std::string& name, Key* out) {
    Key k;
    if (name.size() == 1) {
        bool shifted = false;
        const CharKey* ck = char_key(name[0], &shifted);
        if (!ck) return false;
        k.ascii = uint8_t(name[0]);
        k.scan = ck->scan;
        k.shifts = shifted ? SHIFT_LEFT : 0;
        *out = k;
        return true;
    }
    std::string n = lower(name);
    for (const Named& nk : NAMED) {
        if (n == nk.name) {
            k.ascii = nk.ascii;
            k.scan = nk.scan;
            k.grey = nk.grey;
            if (nk.scan == 0x73 || nk.scan == 0x74) k.shifts = SHIFT_CTRL;
            *out = k;
            return true;
        }
    }
    if (n.size() >= 2 && n[0] == 'f' && n.find_first_not_of("0123456789", 1) == std::string::npos) {
        int f = std::atoi(n.c_str() + 1);
        if (f < 1 || f > 10 || n[1] == '0') return false;
        k.scan = uint8_t(0x3B + f - 1);
        *out = k;
        return true;
    }
    bool ctrl = n.rfind("ctrl+", 0) == 0, alt = n.rfind("alt+", 0) == 0;
    if (!ctrl && !alt) return false;
    std::string rest = n.substr(ctrl ? 5 : 4);
    if (rest.size() != 1) return false;
    char c = rest[0];
    bool shifted = false;
    const CharKey* ck = char_key(c, &shifted);
    bool letter = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    if (!ck || (!letter && !digit)) return false;
    k.shifts = ctrl ? SHIFT_CTRL : SHIFT_ALT;
    if (alt) {
        k.scan = letter ? ck->scan : uint8_t(c == '0' ? 0x81 : 0x78 + (c - '1'));
    } else if (letter) {
        k.ascii = uint8_t(c - 'a' + 1);
        k.scan = ck->scan;
    } else if (c == '2') {
        k.scan = 0x03; // Ctrl+2 gives NUL
    } else if (c == '6') {
        k.ascii = 0x1E;
        k.scan = 0x07;
    } // other Ctrl+digits give no code: ASCII and scan stay 0
    *out = k;
    return true;
}

void press_key(const Key& k) {
    g_empty_peeks = 0;
    g_latched.push_back(k);
    raise_irq(0x09);
}

void press_key(uint8_t ascii, uint8_t scan, uint8_t shifts, bool grey) {
    press_key(Key{ascii, scan, shifts, grey});
}

bool keys_buffer_empty() {
    return buffer_empty();
}

void queue_key(const Key& k) {
    g_input.push_back({true, k, KEY_GAP_TICKS, ++g_input_ids});
}

void queue_key(uint8_t ascii, uint8_t scan, uint8_t shifts, bool grey) {
    queue_key(Key{ascii, scan, shifts, grey});
}

void queue_ticks(int n) {
    g_input.push_back({false, Key{}, n, ++g_input_ids});
}

size_t input_left() {
    return g_input.size();
}

// The event stays at the front while its ticks pass: a key wait that starts inside one
// of them (reading mode started by the timer) goes on with the same event, so the keys
// still come in the order of the script.
bool run_next_input() {
    if (g_input.empty()) return false;
    g_empty_peeks = 0;
    const uint32_t id = g_input.front().id;
    bool was = irq_enabled();
    set_irq(true);
    while (!g_input.empty() && g_input.front().id == id && g_input.front().ticks > 0) {
        --g_input.front().ticks;
        tick();
    }
    if (!g_input.empty() && g_input.front().id == id) {
        Input in = g_input.front();
        g_input.pop_front();
        if (in.is_key) press_key(in.key);
    }
    set_irq(was);
    return true;
}

void await_input() {
    if (run_next_input()) return;
    input_ran_out();
    run_next_input();
}

void reset_keyboard() {
    g_latched.clear();
    g_input.clear();
    g_empty_peeks = 0;
    poke16(BDA_SEG, HEAD, FIRST);
    poke16(BDA_SEG, TAIL, FIRST);
    poke16(BDA_SEG, BUF_START, FIRST);
    poke16(BDA_SEG, BUF_END, END);
    poke8(BDA_SEG, SHIFT_FLAGS, 0);
    on_port(
        KBC_DATA, [] { return g_latched.empty() ? uint8_t(0) : g_latched.front().scan; },
        [](uint8_t) {});
    set_rom_service(0x09, int09);
    set_rom_service(0x16, int16);
}

} // namespace sim
