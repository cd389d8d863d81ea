// Test and tool support: one module instance ("VYN_G729A" unless another
// table is given) initialised in its own two banks (freed with the object).
// One thread; no test framework needed.
#ifndef CODEC_G729_TESTING_MODULE_BANKS_H_
#define CODEC_G729_TESTING_MODULE_BANKS_H_

#include <cstdint>

#include "codec/g729/codec_module.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {

class ModuleBanks {
 public:
  ModuleBanks(int32_t direction, int32_t vad,
              const CodecModuleFunctions& module = G729AnnexAModule())
      : m_(module) {
    m_.GetInfo(nullptr, &info_);
    info_.options.direction = direction;
    info_.options.mode.vad = vad;
    m_.BankSizes(&info_.options, banks_);
    for (auto& b : banks_) b.pointer = AlignedAlloc(b.size);
    status_ = m_.Init(&info_.options, banks_, &handle_);
  }
  ~ModuleBanks() {
    for (auto& b : banks_) AlignedFree(b.pointer);
  }
  ModuleBanks(const ModuleBanks&) = delete;
  ModuleBanks& operator=(const ModuleBanks&) = delete;

  // Init's status.
  int32_t status() const { return status_; }
  void* handle() { return handle_; }
  const CodecModuleFunctions& module() { return m_; }

 private:
  const CodecModuleFunctions& m_;
  G729CodecInfo info_{};
  G729MemoryBank banks_[2]{};
  void* handle_ = nullptr;
  int32_t status_ = -99;
};

}  // namespace g729

#endif  // CODEC_G729_TESTING_MODULE_BANKS_H_
