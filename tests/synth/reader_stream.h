// A byte stream of the kind the reader sends through COM1 with the DoubleTalk LT parameter file:
// installation (cut-off, first rate item, a message), reading mode entered ("reeding"), a screen
// line read character by character (each blank sent as a carriage return), the rate stepped
// faster, a cut-off with the rate re-sent, and reading mode left ("Exit"). Each phrase that
// `say` sends is framed by phrase ends, so empty phrases occur as they do on the wire.
#pragma once

#include <string>

namespace vsynth::test {

inline const std::string READER_STREAM = std::string("\x18\x01"
                                                     "0s")         // synth_reset
                                         + "\rVestrel installed\r" // say
                                         + "\rreeding\r"           // reading mode
                                         + "C:\\>dir\r*.VRL\r\r"   // read a line
                                         + "\x01"
                                           "1s\rfaster\r" // F2, then say
                                         + "\x18\x01"
                                           "1s" // cut-off
                                         + "\x01"
                                           "3o\x01"
                                           "60p\x01"
                                           "4v\x01"
                                           "2x" // voice lists
                                         + "\x01"
                                           "7b\x01"
                                           "5f" // accepted, no effect
                                         + "\rExit\r";

inline const char* const READER_TRANSCRIPT = "stop\n"
                                             "set: rate 0\n"
                                             "say: Vestrel installed\n"
                                             "say: reeding\n"
                                             "say: C:\\>dir\n"
                                             "say: *.VRL\n"
                                             "set: rate 1\n"
                                             "say: faster\n"
                                             "stop\n"
                                             "set: rate 1\n"
                                             "set: voice 3\n"
                                             "set: pitch 60\n"
                                             "set: volume 4\n"
                                             "set: tone 2\n"
                                             "set: punctuation 7\n"
                                             "set: frequency 5\n"
                                             "say: Exit\n";

} // namespace vsynth::test
