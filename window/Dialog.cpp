// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Dialog.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return "push button";
    case ControlKind::DefPushButton: return "default push button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::RadioButton: return "radio button";
    case ControlKind::Edit: return "edit";
    case ControlKind::PasswordEdit: return "password edit";
    case ControlKind::ReadOnlyEdit: return "read-only edit";
    case ControlKind::UpperEdit: return "upper-case edit";
    case ControlKind::DigitsEdit: return "digits edit";
    case ControlKind::Static: return "static";
    case ControlKind::GroupBox: return "group box";
    case ControlKind::ComboList: return "drop-down list";
    case ControlKind::ListView: return "list view";
    case ControlKind::IPAddress: return "IPv4 address";
    case ControlKind::Progress: return "progress bar";
    case ControlKind::Icon: return "icon";
  }
  // Reached only for a value outside the enumeration. Leaving out a default case lets compilers
  // warn when a new kind has no name.
  return "?";
}

CDialog::CDialog(IWindowSystem& ws, int templateId, CDialog* parent)
    : ws_(ws), templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
  for (auto& [id, h] : timers_) ws_.Loop().StopTimer(h);
}

int CDialog::DoModal() {
  // A dialog that is already open is not run a second time; -1 also reports a view that could not
  // be created.
  if (view_) return -1;
  view_ = ws_.CreateView(templateId_, *this, parent_ ? parent_->View() : nullptr);
  if (!view_) return -1;
  // Set before OnInitDialog, so that an EndDialog call made during initialisation is passed on to
  // the window system.
  modal_ = true;
  OnInitDialog();
  const int code = ws_.RunModal(*view_, *this);
  modal_ = false;
  DestroyWindow();
  return code;
}

bool CDialog::Create() {
  // Calling it on an open dialog succeeds without running OnInitDialog again.
  if (view_) return true;
  view_ = ws_.CreateView(templateId_, *this, parent_ ? parent_->View() : nullptr);
  if (!view_) return false;
  OnInitDialog();
  ws_.ShowView(*view_);
  return true;
}

void CDialog::DestroyWindow() {
  if (!view_) return;
  // Runs while the view and its controls still exist, so an override can read them. Timers are
  // stopped afterwards, which also catches one started by the override.
  OnDestroy();
  for (auto& [id, h] : timers_) ws_.Loop().StopTimer(h);
  timers_.clear();
  view_.reset();
}

void CDialog::EndDialog(int code) {
  if (view_ && modal_) ws_.EndModal(*view_, code);
}

IControl& CDialog::ItemById(int id) {
  IControl* c = view_ ? view_->Find(id) : nullptr;
  if (!c) {
    // A control the logic names but the template lacks is a build fault.
    std::fprintf(stderr, "dialog %d has no control %d%s\n", templateId_, id, view_ ? "" : " (not open)");
    std::abort();
  }
  return *c;
}

void CDialog::SetWindowText(const std::string& title) {
  if (view_) view_->SetTitle(title);
}

int CDialog::MessageBox(const std::string& text, const std::string& title, MbIcon icon, MbButtons buttons) {
  return ws_.MessageBox(view_.get(), text, title, icon, buttons);
}

void CDialog::SetTimer(int id, int periodMs) {
  // The old timer is stopped first; overwriting its handle would leave it running with no way to
  // stop it.
  KillTimer(id);
  timers_[id] = ws_.Loop().StartTimer(periodMs, [this, id] {
    // A tick delivered after KillTimer finds no entry and is dropped.
    if (timers_.count(id)) OnTimer(id);
  });
}

void CDialog::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  ws_.Loop().StopTimer(it->second);
  timers_.erase(it);
}

void CDialog::CheckRadioButtonById(int firstId, int lastId, int checkId) {
  // Identifiers in the range without a control are skipped, so gaps in the numbering do no harm.
  for (int id = firstId; id <= lastId; ++id)
    if (IControl* c = view_ ? view_->Find(id) : nullptr) c->SetChecked(id == checkId);
}

int CDialog::GetCheckedRadioButtonById(int firstId, int lastId) {
  for (int id = firstId; id <= lastId; ++id)
    if (IControl* c = view_ ? view_->Find(id) : nullptr; c && c->IsChecked()) return id;
  return 0;
}

// On failure value stays untouched, the field gets its text back and receives the focus. The test
// is on whether a number was read, so an entered 0 is accepted.
bool CDialog::GetIntById(int id, int& value) {
  const std::string text = ItemById(id).Text();
  const auto read = ReadInteger(text);
  if (!read) {
    MessageBox(kEnterInteger, kProgramName, MbIcon::Warning);
    ItemById(id).SetText(text);
    if (view_) view_->SetFocus(id);
    return false;
  }
  value = *read;
  return true;
}

// Other identifiers are ignored here. An override has to pass OK and Cancel on to this version to
// keep their handling.
void CDialog::OnCommand(int id) {
  if (id == IDOK) OnOK();
  else if (id == IDCANCEL) OnCancel();
}

}  // namespace corvane
