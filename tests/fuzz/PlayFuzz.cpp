// Fuzzes whole runs of play: a stage file, then what a player does with it,
// action by action, through every window a player can reach. The player
// (Play.cpp) and the window host (PlayHost.cpp) abort the moment the game
// breaks one of its rules.
//
// The input, byte by byte. Every count and choice is taken modulo its range,
// so any byte string is a valid input and a changed byte changes one thing.
//
// File part, first byte:
//   00..EE  the shipped Stage.dat, patched: one byte P (mod 16), then P
//           patches of 4 bytes each: slot (mod 36), word (mod 64), and a
//           16-bit value, little-endian, written at slot * 128 + word * 2.
//           Slot 35 is a 36th record; the file grows when a patch lies past
//           its end.
//   EF      another copy of the game is running; nothing else happens.
//   F0      there is no stage file.
//   F1..FE  as 00..EE, then the file is cut to (byte - F1) * 340 bytes.
//   FF      a raw file: a 16-bit length n (little-endian, mod 8193), then
//           the n bytes of the whole file.
//
// Actions, until the input ends: one opcode byte (mod 8), then its
// arguments. An action goes to the window a player could use at that moment
// (the top modal window or message box, else the open main window); a window
// ignores what it has no control for, or a control that is hidden or
// disabled. Timers and the file on disk are reached whatever is on top.
//   0 CLICK  tile            clicks tile (tile mod 25) of the game window.
//   1 PRESS  which           presses a control of the top window:
//        title window   (mod 6) start, IQ mode, menu start, menu IQ mode,
//                       menu quit, frame
//        game window    (mod 9) give up, retry, F1, F2, F4, menu quit, help,
//                       version box, frame
//        options        (mod 5) difficulty 1, 2, 3, OK, frame
//        message box    even: Yes (or OK), odd: No (or OK)
//        other windows  even: OK (the password and select dialogs with
//                       nothing typed or chosen), odd: frame
//   2 TYPE   how, ...        the password dialog: how mod 4 picks the text,
//                            how / 4 mod 3 how it is finished (Enter, the OK
//                            button, the frame):
//        0  entry            Passwords[entry mod 36], as the table holds it
//        1  spaces           the replay code with (spaces mod 4) spaces
//                            before it and (spaces / 4 mod 4) after it
//        2  n, n bytes       literal text (n mod 32): bytes below 80 are
//                            ASCII keys (08 deletes, 0D is Enter), the others
//                            stand for Japanese and look-alike characters
//        3  entry, variant   a near miss of Passwords[entry mod 36], trimmed:
//                            variant mod 4 swaps the case of its first letter,
//                            drops its last character, adds a character, or
//                            puts a space in its middle
//                            The text is typed key by key, as the box gives
//                            each key to the game before it takes it.
//   3 CHOOSE item            the stage select: picks item (item mod (items +
//                            1)) of its list, 0 for none, and presses OK.
//   4 TICK   timer, count    fires a running timer: timer mod 4 is the title
//                            window's, the game window's, the IQ result's
//                            count-up or its colour cycle; count as below.
//   5 BURST  tile, count     clicks a tile count times in a row.
//                            count 00..FB: (count mod 32) + 1 times;
//                            FC, FD, FE, FF: 256, 1024, 8192, 32768 times.
//   6 FILE   what, ...       the stage file changes on disk (what mod 8):
//        0  restore as the run began   4  a folder in its place
//        1  vanish                     5  the shipped file
//        2  n: cut to n * 18 bytes     6  a, b: records a and b (mod 35)
//        3  4 bytes: one patch, as       swap places
//           in the file part           7  an empty file
//   7 IDLE   part            during a replay wait: (part mod 4 + 1) quarters
//                            of the wait pass. Any other action during a wait
//                            lets the whole wait pass after it.
//
// When the input ends, the open dialogs are closed through their frames and
// message boxes declined; a run also ends after 40000 clicks, ticks and
// actions together.
//
// The seed corpus in corpus/ holds real runs, made by MakePlaySeeds.cpp:
//   rm -rf tests/fuzz/corpus && build/fuzz/tests/fuzz/play_fuzz_seeds tests/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <span>

#include "Play.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelmora::fuzz::Play(std::span<const std::uint8_t>(data, size));
  return 0;
}
