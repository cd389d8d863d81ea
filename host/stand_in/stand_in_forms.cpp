// Form submission in the page engine: the form's fields, what its
// behaviours add through IElementBehaviorSubmit::GetSubmitInfo, and the
// navigation that carries them.
#include <mshtml.h>
#include <urlmon.h>

#include <cwctype>
#include <string>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_internal.h"

namespace stand_in {
namespace {

// The submit data handed to the form's behaviours: what they append joins
// the form's own fields.
class SubmitData final : public NamelessDispatch<IHTMLSubmitData> {
 public:
  explicit SubmitData(std::vector<FormField>* fields) : fields_(fields) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(IHTMLSubmitData)) return E_NOINTERFACE;
    *out = static_cast<IHTMLSubmitData*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  STDMETHODIMP appendNameValuePair(BSTR name, BSTR value) override {
    // Appended only while the submission runs.
    if (!fields_) return E_UNEXPECTED;
    fields_->push_back({name ? name : L"", value ? value : L""});
    return S_OK;
  }
  STDMETHODIMP appendNameFilePair(BSTR name, BSTR file) override { return appendNameValuePair(name, file); }
  STDMETHODIMP appendItemSeparator() override { return S_OK; }
  // The submission is over: later appends are refused.
  void Close() { fields_ = nullptr; }

 private:
  friend class ::ObjectCount;
  ~SubmitData() = default;
  ObjectCount refs_;
  std::vector<FormField>* fields_;
};

// application/x-www-form-urlencoded of a text: UTF-8, unreserved
// characters as they are, spaces as "+", everything else as %XX.
std::wstring EncodeComponent(const std::wstring& text) {
  std::string bytes;
  if (!text.empty()) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                          nullptr);
    }
  }
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += static_cast<wchar_t>(c);
    } else if (c == ' ') {
      out += L'+';
    } else {
      out += L'%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::wstring EncodeFormFields(const std::vector<FormField>& fields) {
  std::wstring query;
  for (const FormField& field : fields) {
    if (!query.empty()) query += L'&';
    query += EncodeComponent(field.name) + L"=" + EncodeComponent(field.value);
  }
  return query;
}

void Page::SetFormFields(Element* form, std::vector<FormField> fields) {
  if (form) formFields_[form] = std::move(fields);
}

bool Page::SubmitForm(Element* form) {
  if (!form || stopped) return false;
  std::vector<FormField> fields;
  auto known = formFields_.find(form);
  if (known != formFields_.end()) fields = known->second;
  // The form's behaviours see the submission and may add to it, as the
  // platform's engine lets them.
  SubmitData* data = new SubmitData(&fields);
  for (IElementBehavior* behavior : BehaviorsOf(form)) {
    IElementBehaviorSubmit* submit = nullptr;
    if (SUCCEEDED(behavior->QueryInterface(__uuidof(IElementBehaviorSubmit), reinterpret_cast<void**>(&submit))) &&
        submit) {
      submit->GetSubmitInfo(data);
      submit->Release();
    }
    behavior->Release();
  }
  data->Close();
  data->Release();
  if (stopped || !browser) return false;

  // The fields go in the query of the action's address (GET; the engine
  // sends no bodies), replacing a query the action had.
  std::wstring action = form->Text(L"action");
  std::wstring target = url;
  wchar_t combined[2084] = {};
  DWORD length = 0;
  if (!action.empty() &&
      SUCCEEDED(CoInternetCombineUrl(url.c_str(), action.c_str(), 0, combined, 2083, &length, 0))) {
    target = combined;
  }
  size_t cut = target.find_first_of(L"?#");
  if (cut != std::wstring::npos) target.erase(cut);
  target += L"?" + EncodeFormFields(fields);
  browser->NavigateLater(target);
  return true;
}

}  // namespace stand_in
