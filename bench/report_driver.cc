// The report's cost per line, alone: writes the lines of inputs of four pages each, as a run
// does (each line whole, flushed), into a file in the given folder, and prints the microseconds
// per line and the lines written. The job's own time per page is what bench/worker.sh measures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "convert/job_input.h"
#include "convert/job_report_lines.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: report_driver FOLDER INPUTS\n");
    return 2;
  }
  const QString folder = QFile::decodeName(argv[1]);
  const int inputs = QString::fromLatin1(argv[2]).toInt();
  constexpr int kPages = 4;
  halcyra::ReportLines report(folder + QStringLiteral("/report.jsonl"));
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < inputs; ++i) {
    halcyra::JobInput in;
    in.input = QStringLiteral("/archive/scans/box%1/scan-%2.tif").arg(i / 1000).arg(i);
    for (int page = 1; page <= kPages; ++page) {
      in.page_accounts[page] = {
          QStringLiteral("/archive/jpeg/box%1/scan-%2_p%3.jpg").arg(i / 1000).arg(i).arg(page),
          123456, QString(), 42};
    }
    report.Ended({in.input, kPages, kPages, false, false, QString(), &in});
  }
  const double micros = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
  std::printf("%.2f %d\n", micros / (inputs * kPages), inputs * kPages);
  return 0;
}
