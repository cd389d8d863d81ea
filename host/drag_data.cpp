// Drag-and-drop data.
#include "host/drag_data.h"

#include <shlobj.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Trimmed, with one pair of enclosing double quotes removed.
std::string Unquote(const std::string& text) {
  std::string out = Trim(text);
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
  return out;
}

// Positions of the commas outside double quotes (a quote after a backslash
// does not count).
std::vector<size_t> OuterCommas(const std::string& text) {
  std::vector<size_t> commas;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      commas.push_back(i);
    }
  }
  return commas;
}

bool IsOurFormat(const FORMATETC* format) {
  return format && (format->tymed & TYMED_HGLOBAL) && format->dwAspect == DVASPECT_CONTENT;
}

HGLOBAL SharedBlock(SIZE_T size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size); }

// IUnknown for a class of one interface: QueryInterface answers IUnknown
// and that interface, the count is interlocked, the last Release deletes.
template <typename Interface>
class SingleInterfaceObject : public Interface {
 public:
  explicit SingleInterfaceObject(REFIID iid) : iid_(iid) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == iid_) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~SingleInterfaceObject() = default;

 private:
  const IID iid_;
  LONG references_ = 1;
};

// The one-format enumerator of EnumFormatEtc.
class FormatEnumerator : public SingleInterfaceObject<IEnumFORMATETC> {
 public:
  explicit FormatEnumerator(const FORMATETC& format, ULONG index = 0)
      : SingleInterfaceObject(IID_IEnumFORMATETC), format_(format), index_(index) {}

  STDMETHODIMP Next(ULONG count, FORMATETC* formats, ULONG* fetched) override {
    if (!formats) return E_INVALIDARG;
    ULONG copied = 0;
    while (copied < count && index_ < 1) {
      formats[copied++] = format_;
      ++index_;
    }
    if (fetched) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    ULONG left = 1 - index_;
    index_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    index_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = new (std::nothrow) FormatEnumerator(format_, index_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  FORMATETC format_;
  ULONG index_;
};

class DragDataObject : public SingleInterfaceObject<IDataObject> {
 public:
  explicit DragDataObject(const DragPayload& payload)
      : SingleInterfaceObject(IID_IDataObject), payload_(payload) {}


  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    memset(medium, 0, sizeof(*medium));
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    HGLOBAL block = nullptr;
    if (format->cfFormat == CF_HDROP && payload_.kind == kDragKindFiles) {
      block = FileListBlock();
    } else if (format->cfFormat == FileDescriptorClipboardFormat()) {
      block = DescriptorBlock();
    } else {
      block = TextBlock();
    }
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (!IsOurFormat(format)) return S_FALSE;
    CLIPFORMAT wanted = payload_.kind == kDragKindText
                            ? CLIPFORMAT(CF_TEXT)
                            : (payload_.kind == kDragKindLink ? LinkClipboardFormat()
                                                              : CLIPFORMAT(CF_HDROP));
    if (payload_.kind && format->cfFormat == wanted) return S_OK;
    if (!payload_.extraName.empty() && format->cfFormat == FileDescriptorClipboardFormat())
      return S_OK;
    return S_FALSE;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (direction == DATADIR_SET) return E_NOTIMPL;
    if (direction != DATADIR_GET) return E_INVALIDARG;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    *out = new (std::nothrow) FormatEnumerator(format);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  HGLOBAL TextBlock() const {
    HGLOBAL block = SharedBlock(payload_.data.size() + 1);
    if (!block) return nullptr;
    memcpy(GlobalLock(block), payload_.data.data(), payload_.data.size());
    GlobalUnlock(block);
    return block;
  }
  HGLOBAL DescriptorBlock() const {
    HGLOBAL block = SharedBlock(sizeof(FILEGROUPDESCRIPTORA));
    if (!block) return nullptr;
    auto* group = static_cast<FILEGROUPDESCRIPTORA*>(GlobalLock(block));
    group->cItems = 1;
    lstrcpynA(group->fgd[0].cFileName, payload_.extraName.c_str(), MAX_PATH);
    GlobalUnlock(block);
    return block;
  }
  HGLOBAL FileListBlock() const {
    HGLOBAL block = SharedBlock(sizeof(DROPFILES) + payload_.data.size() + 1);
    if (!block) return nullptr;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    GetCursorPos(&drop->pt);
    drop->fNC = TRUE;
    drop->fWide = FALSE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), payload_.data.data(), payload_.data.size());
    GlobalUnlock(block);
    return block;
  }

  DragPayload payload_;
};

// The HGLOBAL of a format, or false.
bool GetGlobal(IDataObject* data, CLIPFORMAT format, STGMEDIUM* medium) {
  FORMATETC wanted = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  memset(medium, 0, sizeof(*medium));
  if (FAILED(data->GetData(&wanted, medium))) return false;
  if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) {
    ReleaseStgMedium(medium);
    return false;
  }
  return true;
}

// A zero-terminated text of at most `limit` characters at the start of a block.
std::string BlockText(HGLOBAL block, size_t offset, size_t limit) {
  SIZE_T size = GlobalSize(block);
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  std::string out;
  for (size_t i = offset; bytes && i < size && out.size() < limit && bytes[i]; ++i) out += bytes[i];
  GlobalUnlock(block);
  return out;
}

}  // namespace

std::vector<std::string> ReadDropFiles(HGLOBAL block) {
  std::vector<std::string> paths;
  SIZE_T size = GlobalSize(block);
  const auto* drop = static_cast<const DROPFILES*>(GlobalLock(block));
  if (!drop || size < sizeof(DROPFILES) || drop->pFiles > size) {
    GlobalUnlock(block);
    return paths;
  }
  const char* bytes = reinterpret_cast<const char*>(drop);
  size_t at = drop->pFiles;
  if (drop->fWide) {
    while (at + 1 < size) {
      std::wstring path;
      while (at + 1 < size) {
        wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                         (static_cast<unsigned char>(bytes[at + 1]) << 8));
        at += 2;
        if (!c) break;
        path += c;
      }
      if (path.empty()) break;
      int length = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
      std::string narrow(length > 0 ? length - 1 : 0, '\0');
      if (length > 1) WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, &narrow[0], length, nullptr, nullptr);
      paths.push_back(narrow.substr(0, MAX_PATH - 1));
    }
  } else {
    while (at < size && bytes[at]) {
      std::string path;
      while (at < size && bytes[at]) path += bytes[at++];
      ++at;
      paths.push_back(path.substr(0, MAX_PATH - 1));
    }
  }
  GlobalUnlock(block);
  return paths;
}

bool ParseDragStartAnswer(const std::string& answer, DragPayload* payload) {
  *payload = DragPayload();
  std::vector<size_t> commas = OuterCommas(answer);
  if (answer.empty() || commas.empty()) return false;
  DWORD kind = static_cast<DWORD>(atol(Unquote(answer.substr(0, commas[0])).c_str()));
  std::string data = commas.size() >= 2 ? Unquote(answer.substr(commas[1] + 1)) : std::string();
  payload->kind = kind;
  if (kind == kDragKindFiles) {
    std::string quoted = "\"" + data + "\"";
    std::vector<size_t> cuts = OuterCommas(quoted);
    cuts.push_back(quoted.size());
    size_t start = 0;
    for (size_t cut : cuts) {
      payload->data += Unquote(quoted.substr(start, cut - start));
      payload->data += '\0';
      start = cut + 1;
    }
    if (payload->data.size() + 1 > kDragFileListLimit) {
      *payload = DragPayload();
      return false;
    }
  } else if (kind == kDragKindLink) {
    size_t open = data.rfind('<');
    std::string link = open == std::string::npos ? data : Unquote(data.substr(open + 1));
    if (open != std::string::npos) payload->extraName = Unquote(data.substr(0, open));
    for (char c : link)
      if (c != '>') payload->data += c;
    if (payload->extraName.size() >= MAX_PATH) payload->extraName.resize(MAX_PATH - 1);
  } else if (kind == kDragKindText) {
    payload->data = data;
  } else {
    payload->kind = 0;
  }
  return true;
}

CLIPFORMAT LinkClipboardFormat() {
  static const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("VYNCC Link"));
  return format;
}

CLIPFORMAT FileDescriptorClipboardFormat() {
  static const CLIPFORMAT format =
      static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileGroupDescriptor"));
  return format;
}

IDataObject* CreateDragDataObject(const DragPayload& payload) {
  return new (std::nothrow) DragDataObject(payload);
}

DWORD QueryDropEffect(IDataObject* data, DWORD allowed) {
  if (!data) return 0;
  const struct {
    CLIPFORMAT format;
    DWORD effect;
  } kChoices[] = {{CF_HDROP, DROPEFFECT_COPY}, {LinkClipboardFormat(), DROPEFFECT_MOVE},
                  {CF_TEXT, DROPEFFECT_LINK}};
  for (const auto& choice : kChoices) {
    FORMATETC format = {choice.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if ((allowed & choice.effect) && data->QueryGetData(&format) == S_OK) return choice.effect;
  }
  return 0;
}

bool ReadDroppedData(IDataObject* data, DWORD effect, std::vector<std::string>* items) {
  items->clear();
  if (!data) return false;
  CLIPFORMAT format = effect == DROPEFFECT_COPY
                          ? CLIPFORMAT(CF_HDROP)
                          : (effect == DROPEFFECT_MOVE ? LinkClipboardFormat() : CLIPFORMAT(CF_TEXT));
  if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE && effect != DROPEFFECT_LINK) return false;
  STGMEDIUM medium;
  if (!GetGlobal(data, format, &medium)) return false;
  if (effect == DROPEFFECT_COPY) {
    *items = ReadDropFiles(medium.hGlobal);
  } else if (effect == DROPEFFECT_LINK) {
    items->push_back(BlockText(medium.hGlobal, 0, SIZE_MAX));
  } else {
    std::string link = BlockText(medium.hGlobal, 0, kDropTextLimit);
    STGMEDIUM descriptor;
    if (GetGlobal(data, FileDescriptorClipboardFormat(), &descriptor)) {
      std::string name = BlockText(descriptor.hGlobal, offsetof(FILEGROUPDESCRIPTORA, fgd) +
                                                           offsetof(FILEDESCRIPTORA, cFileName),
                                   MAX_PATH);
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      size_t url = lower.find(".url");
      if (url != std::string::npos) name.resize(url);
      link = (name + "<" + link + ">").substr(0, kDropTextLimit);
      ReleaseStgMedium(&descriptor);
    }
    items->push_back(link);
  }
  ReleaseStgMedium(&medium);
  return true;
}
