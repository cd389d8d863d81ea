// Form submission in the page engine: the form's fields, what its
// behaviours add through IElementBehaviorSubmit::GetSubmitInfo, and the
// navigation that carries them.
#include <mshtml.h>
#include <urlmon.h>

#include <cstdio>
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

// UTF-8 of a text.
std::string Utf8(const std::wstring& text) {
  std::string bytes;
  if (text.empty()) return bytes;
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

// application/x-www-form-urlencoded of a text: UTF-8, unreserved
// characters as they are, spaces as "+", everything else as %XX.
std::wstring EncodeComponent(const std::wstring& text) {
  const std::string bytes = Utf8(text);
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

// A multipart boundary that none of the fields holds.
std::string MultipartBoundary(const std::vector<FormField>& fields) {
  for (unsigned attempt = 0;; ++attempt) {
    char text[64];
    snprintf(text, sizeof(text), "----VYNCCFormBoundary%08lX%04X", static_cast<unsigned long>(GetTickCount()),
             attempt);
    std::string boundary = text;
    bool clash = false;
    for (const FormField& field : fields) {
      if (Utf8(field.name).find(boundary) != std::string::npos ||
          Utf8(field.value).find(boundary) != std::string::npos) {
        clash = true;
        break;
      }
    }
    if (!clash) return boundary;
  }
}

}  // namespace

std::string EncodeFormBody(const std::vector<FormField>& fields, const std::wstring& encoding,
                           std::wstring* contentType) {
  std::string body;
  if (_wcsicmp(encoding.c_str(), L"text/plain") == 0) {
    *contentType = L"text/plain";
    for (const FormField& field : fields) body += Utf8(field.name) + "=" + Utf8(field.value) + "\r\n";
    return body;
  }
  if (_wcsicmp(encoding.c_str(), L"multipart/form-data") == 0) {
    const std::string boundary = MultipartBoundary(fields);
    *contentType = L"multipart/form-data; boundary=" + std::wstring(boundary.begin(), boundary.end());
    for (const FormField& field : fields) {
      // Quotes and line ends in a name would end its parameter: escaped as
      // browsers do.
      std::string name;
      for (char c : Utf8(field.name)) {
        if (c == '"') {
          name += "%22";
        } else if (c == '\r') {
          name += "%0D";
        } else if (c == '\n') {
          name += "%0A";
        } else {
          name += c;
        }
      }
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
              Utf8(field.value) + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
  }
  *contentType = L"application/x-www-form-urlencoded";
  const std::wstring encoded = EncodeFormFields(fields);
  return std::string(encoded.begin(), encoded.end());
}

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
  // A form of the document's tree: its fields as they are now.
  if (form->Node()) fields = DomFormFields(form->Node().get());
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

  auto attribute = [form](const wchar_t* name) {
    const std::string* value = form->Node() ? form->Node()->Attribute(Utf8Of(name)) : nullptr;
    return value ? Utf16Of(*value) : form->Text(name);
  };
  std::wstring action = attribute(L"action");
  std::wstring target = url;
  wchar_t combined[2084] = {};
  DWORD length = 0;
  if (!action.empty() &&
      SUCCEEDED(CoInternetCombineUrl(url.c_str(), action.c_str(), 0, combined, 2083, &length, 0))) {
    target = combined;
  }
  if (_wcsicmp(attribute(L"method").c_str(), L"post") == 0) {
    // The fields go in the request's body to the action's address as it
    // stands (its query stays); the fragment is not sent.
    size_t fragment = target.find(L'#');
    if (fragment != std::wstring::npos) target.erase(fragment);
    std::wstring type;
    std::string body = EncodeFormBody(fields, attribute(L"enctype"), &type);
    browser->PostLater(target, body, L"Content-Type: " + type + L"\r\n");
    return true;
  }
  // GET: the fields go in the query of the action's address, replacing a
  // query the action had.
  size_t cut = target.find_first_of(L"?#");
  if (cut != std::wstring::npos) target.erase(cut);
  target += L"?" + EncodeFormFields(fields);
  browser->NavigateLater(target);
  return true;
}

}  // namespace stand_in
