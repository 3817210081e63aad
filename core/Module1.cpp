/*
 * Starts the game and keeps the state its windows share. Main turns away a second instance, finds
 * the program folder, reads each stage once to check it and collect its password, then sets the
 * defaults and opens the start window. ReadStage later loads single stages for play; a bad record
 * sets Ended, which stops further reads and the replay. WaitSeconds paces that replay while events
 * go on being handled.
 */
#include "Module1.h"

#include "Cp932.h"
#include "Numbers.h"

namespace zelmora {
namespace {

// What stands in the stage file's place, in the player's words.
std::u16string WhatItIs(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return u"（フォルダーです）";
    case FileKind::Fifo:
      return u"（名前付きパイプです）";
    case FileKind::Device:
      return u"（デバイスです）";
    case FileKind::Socket:
      return u"（ソケットです）";
    case FileKind::Regular:
    case FileKind::Link:
    case FileKind::Other:
      break;
  }
  return u"";
}

// Missing and unreadable files return early with their own text. Everything after that counts as a
// damaged file, and the fault adds which value is out of range, with the limits taken from the
// range constants.
std::u16string StageFileProblem(const std::string& path, int n, const ReadResult& read, RecordFault fault) {
  const ReadError error = read.error;
  std::u16string text = u"ステージファイル「" + Utf8ToUtf16(path) + u"」";
  const std::u16string stage = u"ステージ " + Decimal(n) + u" ";
  if (error == ReadError::Missing) return text + u"が見つからないか、開けません。";
  if (error == ReadError::NotAFile) return text + u"は読み込めるファイルではありません" + WhatItIs(read.kind) + u"。";
  text += u"が壊れています。\n";
  if (error == ReadError::Short) return text + u"35 ステージ分のデータがありません（" + stage + u"が読めません）。";
  const auto range = [](FieldRange r) { return Decimal(r.low) + u"～" + Decimal(r.high) + u" の範囲"; };
  switch (fault) {
    case RecordFault::StageNo:
      return text + stage + u"のステージ番号が " + range(kStageNoRange) + u"にありません。";
    case RecordFault::MinCount:
      return text + stage + u"の最小カウントが " + range(kMinCountRange) + u"にありません。";
    case RecordFault::Solution:
      return text + stage + u"の解答に " + range(kSolutionTileRange) + u"にないタイル番号があります。";
    case RecordFault::None:
      break;
  }
  return text;
}

}  // namespace

Module1::Module1() { Passwords.fill(FitPassword(u"")); }

std::string Module1::InProgramFolder(std::string_view name) const {
  std::string path = ProgramFolder;
  // A folder given with or without its final slash yields the same path.
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

std::string Module1::StageFilePath() const { return InProgramFolder(kStageFileName); }

bool Module1::ReadStage(FormHost& host, int n) {
  // After the first failure later calls return at once, so the player is told only once.
  if (Ended) return false;
  const std::string path = StageFilePath();
  ReadResult read = ReadStageRecord(path, n);
  const RecordFault fault = read.error == ReadError::None ? CheckStageRecord(read.record) : RecordFault::None;
  if (read.error == ReadError::None && fault == RecordFault::None) {
    // Replaced only after both the read and the check succeed, so a failure leaves the previous
    // stage intact.
    StageRec = std::move(read.record);
    return true;
  }
  // Set before the message box, so that a handler running while the box is open already finds it.
  Ended = true;
  host.messageBox(StageFileProblem(path, n, read, fault), u"Zelmora", MsgButtons::Ok);
  host.endProgram(1);
  return false;
}

bool Module1::Main(FormHost& host, Platform& platform) {
  if (platform.AnotherInstanceRunning()) return false;
  host.setApplicationTitle(u"Zelmora");
  ProgramFolder = platform.ProgramFolder();
  // Without its own folder the game would read whatever Stage.dat the
  // current folder holds.
  if (ProgramFolder.empty()) {
    Ended = true;
    host.endProgram(1);
    return false;
  }
  HelpFile = InProgramFolder("zelmora.hlp");
  for (int i = 1; i <= kStageCount; ++i) {
    if (!ReadStage(host, i)) return false;
    // Record i holds the password that leads to stage i + 1: record 1's goes to index 1 and opens
    // stage 2. Index 0, filled below, belongs to stage 1.
    Passwords[static_cast<std::size_t>(i)] = StageRec.Password;
  }
  Passwords[0] = FitPassword(kNoPassword);
  CurrentStage = 1;
  RetryCount = 0;
  ClearFactor = 3.0f;
  MinClearFlag = false;
  SolutionMode = false;
  IqMode = false;
  IqTotal = 0;
  host.showModeless(Window::StartForm);
  return true;
}

bool Module1::WaitSeconds(FormHost& host, float s, const std::function<bool()>& keepWaiting) {
  using namespace std::chrono;
  const auto start = Now();
  const auto span = duration_cast<steady_clock::duration>(duration<float>(s));
  while (true) {
    // Asked before the time is checked, and again after each wake-up, so an unwanted wait returns
    // false even if its time has run out.
    if (keepWaiting && !keepWaiting()) return false;
    const auto elapsed = Now() - start;
    if (elapsed >= span) return true;
    // Round up so a wait never ends a hair early and spins on the remainder.
    host.waitEvents(ceil<milliseconds>(span - elapsed));
  }
}

}  // namespace zelmora
