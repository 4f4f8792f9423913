// The service accessor and the text helpers shared by the platform implementations.
#include "platform/dialogs/DialogService.h"

#include <atomic>
#include <utility>

namespace {

// Release on store pairs with acquire on load, so a service set up before SetDialogService is seen
// fully by other threads.
std::atomic<TDialogService*> GInstalledService{nullptr};
// Per-thread override; TThreadDialogService objects nest by saving and restoring the previous
// value.
thread_local TDialogService* tThreadService = nullptr;

// Holds an answer already known; every Poll copies it out and reports it done.
class TAnsweredDialog final : public TRunningDialog {
 public:
  explicit TAnsweredDialog(TDialogResult Result) : FResult(std::move(Result)) {}
  bool Poll(TDialogResult& Result) override {
    Result = FResult;
    return true;
  }

 private:
  TDialogResult FResult;
};

}  // namespace

// Runs the blocking call at once. A message always counts as accepted, FileName is filled only by
// file dialogs, and Unavailable is never set here.
std::unique_ptr<TRunningDialog> TDialogService::Start(const TDialogRequest& Request) {
  TDialogResult result;
  switch (Request.Kind) {
    case TDialogKind::Message:
      ShowMessage(Request.Text);
      result.Accepted = true;
      break;
    case TDialogKind::Question: result.Accepted = AskYesCancel(Request.Text) == TQuestionAnswer::Yes; break;
    case TDialogKind::OpenFile: result.Accepted = ChooseOpenFile(Request.File, result.FileName); break;
    case TDialogKind::SaveFile: result.Accepted = ChooseSaveFile(Request.File, result.FileName); break;
  }
  return std::make_unique<TAnsweredDialog>(std::move(result));
}

TThreadDialogService::TThreadDialogService(TDialogService& Service) : FPrevious(tThreadService) {
  tThreadService = &Service;
}

// Restoring the saved pointer requires these objects to end in reverse order of creation on the
// same thread.
TThreadDialogService::~TThreadDialogService() { tThreadService = FPrevious; }

// Lookup order: the thread's override, then the installed service, then the platform's.
TDialogService& Dialogs() {
  if (tThreadService != nullptr) return *tThreadService;
  TDialogService* installed = GInstalledService.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : PlatformDialogService();
}

void SetDialogService(TDialogService* Service) {
  GInstalledService.store(Service, std::memory_order_release);
}

namespace dialogs {

std::string WithLineBreaks(std::string_view Text, std::string_view LineBreak) {
  std::string result;
  result.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\r') {
      // A "\r\n" pair yields one LineBreak: "a\r\nb\rc\n" with "<br>" gives "a<br>b<br>c<br>".
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      result += LineBreak;
    } else if (c == '\n') {
      result += LineBreak;
    } else {
      result += c;
    }
  }
  return result;
}

std::vector<TFilterEntry> ParseFilter(std::string_view Filter) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Using <= yields an empty last field after a trailing bar, and one empty field for an empty
  // filter. "A|*.a|B" splits into three fields, giving one entry with B dropped.
  while (start <= Filter.size()) {
    auto end = Filter.find('|', start);
    if (end == std::string_view::npos) end = Filter.size();
    fields.emplace_back(Filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    // Pairs with both fields empty, as from "||", are skipped.
    if (fields[i].empty() && fields[i + 1].empty()) continue;
    entries.push_back({fields[i], fields[i + 1]});
  }
  return entries;
}

std::string FirstDefaultExtension(std::string_view DefaultExtension) {
  // "*.qvp|*.qvb" keeps "*.qvp", then the text after the last dot gives "qvp"; "*.*" leaves "*",
  // which is then refused, and an empty text gives "".
  std::string_view first = DefaultExtension.substr(0, DefaultExtension.find('|'));
  const auto dot = first.rfind('.');
  if (dot != std::string_view::npos) first.remove_prefix(dot + 1);
  if (first.find_first_of("*?;/\\ ") != std::string_view::npos) return {};
  return std::string(first);
}

std::string WithDefaultExtension(const std::string& FileName, std::string_view Extension) {
  if (FileName.empty() || Extension.empty()) return FileName;
  const auto nameStart = FileName.find_last_of("/\\");
  const std::string_view name = std::string_view(FileName).substr(
      nameStart == std::string::npos ? 0 : nameStart + 1);
  // A name ending in a separator is left as it is, and so is any name already holding a dot,
  // ".hidden" included.
  if (name.empty() || name.find('.') != std::string_view::npos) return FileName;
  return FileName + "." + std::string(Extension);
}

std::string SaveNameWithExtension(const std::string& FileName, const TFileDialogRequest& Request, int FilterIndex) {
  const std::vector<TFilterEntry> filters = ParseFilter(Request.Filter);
  std::string extension = FirstDefaultExtension(Request.DefaultExtension);
  // A negative or out-of-range index, or a filter pattern giving no usable extension, falls back
  // to the default extension.
  if (FilterIndex >= 0 && static_cast<std::size_t>(FilterIndex) < filters.size()) {
    const std::string chosen = FirstDefaultExtension(filters[static_cast<std::size_t>(FilterIndex)].Pattern);
    if (!chosen.empty()) extension = chosen;
  }
  return WithDefaultExtension(FileName, extension);
}

}  // namespace dialogs
