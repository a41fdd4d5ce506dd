// The simulated display: a text screen in video memory or, in graphics modes, pixels
// while the BIOS still answers character reads, with INT 10h answering as an EGA/VGA,
// a CGA or an MDA.
#pragma once
#include "platform/seam.h"

#include <string>
#include <vector>

namespace sim {

// The display adapter answers INT 10h: an EGA/VGA knows the character-generator and
// EGA-information functions, a CGA or an MDA leaves their registers as loaded.
enum class Adapter { Ega, Cga, Mda };
struct VideoSetup {
    uint8_t mode = 3; // text 0-3 (B800h) and 7 (B000h); graphics 4-6 and 0Dh-13h
    int rows = 25;    // text rows of modes 0-3 and 7: 25, 43 or 50; graphics have 25
    Adapter adapter = Adapter::Ega;
    uint8_t model_byte = 0xFC;               // the BIOS ROM's machine model byte at FFFF:000E
    std::vector<std::string> lines;          // one a row, padded with blanks
    std::vector<std::vector<uint8_t>> attrs; // one a row; cells without one get `attr`
    uint8_t attr = 0x07;
    int cursor_row = 0, cursor_col = 0;
};
// Puts a screen on the display: mode, size, adapter, model byte, text and cursor.
// reset() sets up an EGA in mode 3, 80x25, blank, cursor at 0,0, model byte FCh.
void video_setup(const VideoSetup& s);
int video_columns();
int video_rows();
uint8_t video_mode();
// A cell as the screen shows it (in graphics modes: the character drawn there).
uint8_t video_char(int row, int col);
uint8_t video_attr(int row, int col);
// Writes text from a cell onwards as a program writing video memory would.
void video_put(int row, int col, const std::string& text, uint8_t attr = 0x07);
std::string video_row_text(int row);
// Writes a character at the cursor straight into video memory, as a program that does
// not use the BIOS would: line ends and scrolling as teletype output, the cursor moved
// in the BIOS data area, no INT 10h call.
void video_direct(uint8_t ch);
void video_cursor(int* row, int* col);
// INT 10h calls the BIOS received since the last reset, by function (AH).
int video_calls(uint8_t ah);

// draw false: the adapter's state only, for a rewind whose memory copy brings back the
// screen and the BIOS data area.
void reset_video(bool draw = true);

} // namespace sim
