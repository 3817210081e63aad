// Checks a stage file against the rules of a shippable stage set, for the
// data tests and for people who make their own Stage.dat.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Gf2Solver.h"

namespace zelmora {

struct StageProblem {
  enum class Kind {
    FileTooShort,
    FileTooLong,
    StageNo,
    CellValue,
    UnusedCell,
    TrailingBytes,
    BoardSolved,
    BoardUnsolvable,
    BoardDuplicate,
    MinCountRange,
    MinCountWrong,
    SolutionTile,
    SolutionNotClearing,
    SolutionPadding,
    PasswordEmpty,
    PasswordReserved,
    PasswordFormat,
    PasswordDuplicate,
    PointsRange,
    PointsFalling,
    PointsTotal,
    MinCountFalling,
    FirstMinCount,
    LastMinCount,
  };
  int record;           // 1..35, or 0 for the file as a whole
  Kind kind;
  std::string message;  // English, UTF-8, without the record number
};

// "record 7: ..." or "file: ...".
std::string FormatProblem(const StageProblem& problem);

class StageVerifier {
 public:
  // Every problem of the file, in record order; empty when the file is fine.
  // A file shorter than 35 records is reported and its complete records are
  // still checked.
  std::vector<StageProblem> Verify(std::span<const unsigned char> file) const;

 private:
  Gf2Solver solver_;
};

}  // namespace zelmora
