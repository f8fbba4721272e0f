// libFuzzer target for the command-file readers and the writer: any bytes
// must read without a fault, what the writer makes of them must read back to
// the same model, and writing that again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CommandFileReader.h"
#include "CommandFileWriter.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool SameData(const Item_Data& a, const Item_Data& b) {
  return a.bBold == b.bBold && a.bItalic == b.bItalic && a.bDisabled == b.bDisabled;
}

void CheckSame(const CustomFile& a, const CustomFile& b) {
  Check(a.prelude == b.prelude);
  Check(a.remainder == b.remainder);
  for (size_t k = 0; k < a.rootSlots.size(); ++k) {
    const RootSlot& x = a.rootSlots[k];
    const RootSlot& y = b.rootSlots[k];
    Check(x.used == y.used);
    if (!x.used) continue;
    Check(x.label == y.label && x.root && y.root && x.root->text == x.label);
    Check(x.root->data.pRootLabel == &x.label);
    Check(SameData(x.root->data, y.root->data));
    Check(x.root->children.size() == y.root->children.size());
    for (size_t c = 0; c < x.root->children.size(); ++c) {
      Check(x.root->children[c]->text == y.root->children[c]->text);
      Check(SameData(x.root->children[c]->data, y.root->children[c]->data));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int index = size ? data[0] % kCustomFiles : 0;

  CustomFile first, second;
  first.index = second.index = index;
  ReadCustomFile(bytes, first);
  Check(first.UsedSlots() <= kRootSlots && first.roots.size() == static_cast<size_t>(first.UsedSlots()));
  const std::string written = WriteCustomFile(first);
  ReadCustomFile(written, second);
  CheckSame(first, second);
  Check(WriteCustomFile(second) == written);

  // A new root goes into the first free slot and reads back as one more root.
  if (first.FirstFreeSlot() >= 0 && first.remainder.empty()) {
    CustomFile grown;
    grown.index = index;
    ReadCustomFile(WriteCustomFile(first, true), grown);
    Check(grown.UsedSlots() == first.UsedSlots() + 1);
  }

  size_t items = 0;
  for (const auto& root : ReadBaseFile(bytes)) {
    ++items;
    for (const auto& group : root->children) items += 1 + group->children.size();
  }
  Check(items <= size);
  return 0;
}
