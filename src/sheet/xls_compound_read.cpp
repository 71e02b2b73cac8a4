// The compound file (sector allocation table, directory, mini-stream) around the Workbook
// stream of a workbook read in-process. Only the layout the workbooks have is taken: anything
// else, and anything that does not add up, is declined. Every loop is bounded by the size of
// what it walks.

#include "sheet/xls_compound_read.h"

#include <cstring>
#include <vector>

namespace vantrel::sheet {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr size_t kDirEntry = 128;
constexpr size_t kMiniSector = 64;
constexpr size_t kMiniCutoff = 4096;

// The compound file around the Workbook stream.
class Compound {
 public:
  explicit Compound(std::string_view file) : file_(file) {}

  // The stream named "Workbook": a view of the file where its sectors follow each other, else
  // of `owned`; false for anything unexpected.
  bool Workbook(std::string& owned, std::string_view& stream) {
    if (!Header() || !ReadFat() || !Chain(firstDir_, fat_, sectorSize_, dir_)) return false;
    // The header's count of mini-stream table sectors is that table's chain.
    std::string miniFatBytes;
    if (!Chain(firstMiniFat_, fat_, sectorSize_, miniFatBytes) ||
        miniFatBytes.size() != size_t{miniFatSectors_} * sectorSize_) {
      return false;
    }
    const size_t entries = dir_.size() / kDirEntry;
    if (entries == 0 || static_cast<uint8_t>(dir_[66]) != 5) return false;  // the root first
    size_t found = SIZE_MAX;
    for (size_t e = 0; e < entries; ++e) {
      const std::string_view entry = std::string_view(dir_).substr(e * kDirEntry, kDirEntry);
      const uint8_t type = static_cast<uint8_t>(entry[66]);
      if (type == 0) {
        if (U16(entry, 64) != 0) return false;  // an unused entry has no name
        continue;
      }
      if (type != 1 && type != 2 && type != 5) return false;
      if (type == 5 && e != 0) return false;
      const size_t nameBytes = U16(entry, 64);
      if (nameBytes > 64 || nameBytes % 2 != 0) return false;
      // Any entry whose name is one of the workbook stream's names, in any letter case, must be
      // the one stream "Workbook": other layouts are the helper's.
      std::string ascii;
      bool plain = nameBytes >= 2 && U16(entry, nameBytes - 2) == 0;
      for (size_t i = 0; plain && i + 2 < nameBytes; i += 2) {
        const uint16_t u = U16(entry, i);
        plain = u != 0 && u < 0x80;
        ascii.push_back(static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u));
      }
      if (plain && (ascii == "workbook" || ascii == "book")) {
        if (found != SIZE_MAX || type != 2 || nameBytes != 18) return false;
        static constexpr char kName[] = "Workbook";
        for (size_t i = 0; i < 8; ++i) {
          if (U16(entry, 2 * i) != static_cast<uint8_t>(kName[i])) return false;
        }
        found = e;
      }
    }
    if (found == SIZE_MAX) return false;
    const std::string_view entry = std::string_view(dir_).substr(found * kDirEntry, kDirEntry);
    if (majorVersion_ == 4 && U32(entry, 124) != 0) return false;
    const size_t size = U32(entry, 120);
    const uint32_t start = U32(entry, 116);
    if (size > file_.size()) return false;
    if (size < kMiniCutoff) {
      const std::string_view root = std::string_view(dir_).substr(0, kDirEntry);
      if (majorVersion_ == 4 && U32(root, 124) != 0) return false;
      std::string container;
      if (!Chain(U32(root, 116), fat_, sectorSize_, container)) return false;
      if (container.size() < U32(root, 120)) return false;
      container.resize(U32(root, 120));
      std::vector<uint32_t> miniFat(miniFatBytes.size() / 4);
      for (size_t i = 0; i < miniFat.size(); ++i) miniFat[i] = U32(miniFatBytes, 4 * i);
      Compound mini(container);
      mini.sectorSize_ = kMiniSector;
      mini.sectors_ = container.size() / kMiniSector;
      mini.base_ = 0;
      if (!mini.Chain(start, miniFat, kMiniSector, owned)) return false;
      stream = owned;
    } else if (!Chain(start, fat_, sectorSize_, owned, &stream)) {
      return false;
    }
    // The chain holds the stream and not a sector more.
    const size_t unit = size < kMiniCutoff ? kMiniSector : sectorSize_;
    if (stream.size() != (size + unit - 1) / unit * unit) return false;
    stream = stream.substr(0, size);
    return true;
  }

 private:
  bool Header() {
    static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (file_.size() < 512 || std::memcmp(file_.data(), kSignature, 8) != 0) return false;
    majorVersion_ = U16(file_, 0x1A);
    const uint16_t shift = U16(file_, 0x1E);
    if (U16(file_, 0x1C) != 0xFFFE || U16(file_, 0x20) != 6) return false;
    if (!((majorVersion_ == 3 && shift == 9) || (majorVersion_ == 4 && shift == 12))) return false;
    if (majorVersion_ == 3 && U32(file_, 0x28) != 0) return false;
    if (U32(file_, 0x38) != kMiniCutoff) return false;
    sectorSize_ = size_t{1} << shift;
    base_ = sectorSize_;  // sector 0 follows the header (512 bytes, or a sector of 4096)
    if (file_.size() < base_) return false;
    sectors_ = (file_.size() - base_) / sectorSize_;
    fatSectors_ = U32(file_, 0x2C);
    firstDir_ = U32(file_, 0x30);
    firstMiniFat_ = U32(file_, 0x3C);
    miniFatSectors_ = U32(file_, 0x40);
    firstDifat_ = U32(file_, 0x44);
    difatSectors_ = U32(file_, 0x48);
    return fatSectors_ > 0 && fatSectors_ <= sectors_ && difatSectors_ <= sectors_;
  }

  bool ReadFat() {
    std::vector<uint32_t> fatIds;
    fatIds.reserve(fatSectors_);
    for (size_t i = 0; i < 109; ++i) {
      const uint32_t id = U32(file_, 0x4C + 4 * i);
      if (fatIds.size() < fatSectors_) {
        fatIds.push_back(id);
      } else if (id != kFreeSector) {
        return false;  // the unused places of the table's list are free
      }
    }
    if ((difatSectors_ == 0) != (firstDifat_ == kEndOfChain || firstDifat_ == kFreeSector))
      return false;
    uint32_t difat = firstDifat_;
    const size_t perDifat = sectorSize_ / 4 - 1;
    for (size_t d = 0; d < difatSectors_ && fatIds.size() < fatSectors_; ++d) {
      if (difat >= sectors_) return false;
      const std::string_view sector = file_.substr(base_ + difat * sectorSize_, sectorSize_);
      for (size_t i = 0; i < perDifat; ++i) {
        const uint32_t id = U32(sector, 4 * i);
        if (fatIds.size() < fatSectors_) {
          fatIds.push_back(id);
        } else if (id != kFreeSector) {
          return false;
        }
      }
      difat = U32(sector, 4 * perDifat);
    }
    if (fatIds.size() != fatSectors_) return false;
    fat_.resize(fatSectors_ * (sectorSize_ / 4));
    size_t k = 0;
    for (const uint32_t id : fatIds) {
      if (id >= sectors_ || id >= fat_.size()) return false;
      const std::string_view sector = file_.substr(base_ + id * sectorSize_, sectorSize_);
      for (size_t i = 0; i < sectorSize_ / 4; ++i) fat_[k++] = U32(sector, 4 * i);
    }
    // The table marks its own sectors as such, and every entry is a sector of the file, the end
    // of a chain, or a mark.
    for (const uint32_t id : fatIds) {
      if (fat_[id] != kFatSector) return false;
    }
    for (size_t i = 0; i < fat_.size(); ++i) {
      const uint32_t e = fat_[i];
      if (e < kDifatSector && (e >= sectors_ || i >= sectors_)) return false;
    }
    return true;
  }

  // The sectors of a chain, in order, in out; false for a chain that leaves the file or the
  // table, or runs longer than the file has sectors (a loop). With `view`, sectors that follow
  // each other in the file are not copied: *view shows them in the file, or else in out.
  bool Chain(uint32_t start, const std::vector<uint32_t>& fat, size_t unit, std::string& out,
             std::string_view* view = nullptr) const {
    out.clear();
    if (view) *view = {};
    if (start == kEndOfChain) return true;
    size_t steps = 0;
    bool contiguous = view != nullptr;
    uint32_t last = start;
    for (uint32_t s = start; s != kEndOfChain; s = fat[s]) {
      if (s == kFreeSector || s >= fat.size() || s >= sectors_ || ++steps > sectors_) return false;
      contiguous = contiguous && (steps == 1 || s == last + 1);
      last = s;
    }
    if (contiguous) {
      *view = file_.substr(base_ + start * unit, steps * unit);
      return true;
    }
    out.reserve(steps * unit);
    for (uint32_t s = start; s != kEndOfChain; s = fat[s])
      out.append(file_.substr(base_ + s * unit, unit));
    if (view) *view = out;
    return true;
  }

  std::string_view file_;
  size_t sectorSize_ = 512;
  size_t base_ = 512;
  size_t sectors_ = 0;
  uint16_t majorVersion_ = 3;
  uint32_t fatSectors_ = 0, firstDir_ = 0, firstMiniFat_ = 0, miniFatSectors_ = 0, firstDifat_ = 0,
           difatSectors_ = 0;
  std::vector<uint32_t> fat_;
  std::string dir_;
};

}  // namespace

bool FindWorkbookStream(std::string_view file, std::string& owned, std::string_view& stream) {
  return Compound(file).Workbook(owned, stream);
}

}  // namespace vantrel::sheet
