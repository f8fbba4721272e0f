// Command-tree load against reading the same bytes with std::ifstream line by
// line, in the same run. The tree load reads a base file of 20,000 commands
// and three full custom files, builds the model and every tree item of a
// shown tree, and lets the tree lay itself out. ratio = tree load time /
// ifstream time; the goal is at most 20.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchRun.h"
#include "CommandFiles.h"
#include "TreeCtrlX.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class BenchHost final : public ICommandTreeHost {
 public:
  explicit BenchHost(std::string folder) : m_folder(std::move(folder)) {}
  std::string DataFolder() override { return m_folder; }
  bool IsConnected() override { return false; }
  void SetCommandLine(const std::string&) override {}
  void Execute() override {}
  bool IsFileHidden(int) override { return false; }
  void SetFileHidden(int, bool) override {}
  bool CustomOnly() override { return false; }
  void Message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void Warning(const std::string& text) override { Message(text); }
  bool AskYesNo(const std::string&) override { return false; }

 private:
  std::string m_folder;
};

// A base file of 100 roots x 20 groups x 10 commands and three custom files
// of 16 roots x 30 commands, with tags as real files have them.
const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("command_tree_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::ofstream base(d / kBaseFileName, std::ios::binary);
    int n = 0;
    for (int r = 0; r < 100; ++r) {
      base << (r % 7 == 0 ? "<B><D>" : "<B>") << "Commands of area " << r << "\r\n";
      for (int g = 0; g < 20; ++g) {
        base << (g % 5 == 0 ? ";<I>" : ";") << "Group " << r << "." << g << " [500ms]\r\n";
        for (int c = 0; c < 10; ++c, ++n)
          base << (c % 4 == 0 ? ";;<b>" : ";;") << "AT#CMD" << n << "=" << c << ",\"value\",1\r\n";
      }
    }
    for (int f = 0; f < kCustomFiles; ++f) {
      std::ofstream custom(d / kCustomFileNames[f], std::ios::binary);
      for (int r = 0; r < 16; ++r) {
        custom << "<B>My group " << r << "\r\n";
        for (int c = 0; c < 30; ++c) custom << (c % 3 ? "\t;<b>" : "\t;<d><i>") << "AT+CSQ;+CREG?;#C" << c << "\r\n";
      }
    }
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("command_tree_bench_" + std::to_string(::getpid()))); });
    return d;
  }();
  return dir;
}

double ReadWithIfstream() {
  const auto t0 = Clock::now();
  size_t lines = 0, bytes = 0;
  std::string line;
  for (const char* name : {kCustomFileNames[0], kCustomFileNames[1], kCustomFileNames[2], kBaseFileName}) {
    std::ifstream in(Folder() / name, std::ios::binary);
    while (std::getline(in, line)) {
      ++lines;
      bytes += line.size();
    }
  }
  benchmark::DoNotOptimize(lines + bytes);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_TreeLoadVsIfstream(benchmark::State& state) {
  BenchHost host(Folder().string());
  QWidget window;
  window.resize(300, 600);
  auto* tree = new CTreeCtrlX(host, &window);
  tree->resize(300, 600);
  window.show();
  QCoreApplication::processEvents();
  tree->LoadCommandTree();  // once, so the files are in the page cache for both
  double ours = 0, ref = 0;
  int items = 0;
  for (auto _ : state) {
    ref += ReadWithIfstream();
    const auto t0 = Clock::now();
    tree->LoadCommandTree();
    QCoreApplication::processEvents();  // layout and the first paint
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(t);
    ours += t;
    items = tree->topLevelItemCount();
  }
  state.counters["tree_ms"] = 1000 * ours / static_cast<double>(state.iterations());
  state.counters["ifstream_ms"] = 1000 * ref / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / ref;
  state.counters["top_items"] = items;
}
BENCHMARK(BM_TreeLoadVsIfstream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The items under a root are made when it is first opened. A user opens the
// roots one after the other, each with its groups: the slowest of these
// openings (the last ones, with the whole base file open above) against the
// same reference.
void BM_OpenEveryRootVsIfstream(benchmark::State& state) {
  BenchHost host(Folder().string());
  QWidget window;
  window.resize(300, 600);
  auto* tree = new CTreeCtrlX(host, &window);
  tree->resize(300, 600);
  window.show();
  QCoreApplication::processEvents();
  double worst = 0, total = 0, ref = 0;
  for (auto _ : state) {
    tree->LoadCommandTree();
    QCoreApplication::processEvents();
    ref += ReadWithIfstream();
    double sum = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const auto t0 = Clock::now();
      QTreeWidgetItem* root = tree->topLevelItem(i);
      root->setExpanded(true);
      for (int g = 0; g < root->childCount(); ++g) root->child(g)->setExpanded(true);
      tree->scrollToItem(root);
      QCoreApplication::processEvents();
      const double t = std::chrono::duration<double>(Clock::now() - t0).count();
      worst = std::max(worst, t);
      sum += t;
    }
    state.SetIterationTime(sum);
    total += sum;
  }
  state.counters["all_ms"] = 1000 * total / static_cast<double>(state.iterations());
  state.counters["slowest_open_ms"] = 1000 * worst;
  state.counters["ifstream_ms"] = 1000 * ref / static_cast<double>(state.iterations());
  state.counters["ratio"] = worst / (ref / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_OpenEveryRootVsIfstream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench_run::Main(argc, argv);
}
