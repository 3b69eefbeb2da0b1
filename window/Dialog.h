// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Humble dialogs: a dialog's behaviour lives in a CDialog subclass that works
// on controls by identifier; a backend (Qt or headless) renders the template
// and reports clicks, selection changes and typing back as calls below.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataExchange.h"
#include "platform/EventLoop.h"
#include "window/Control.h"

namespace corvane {

enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

enum class MbIcon { None, Warning, Information };
enum class MbButtons { Ok, YesNo };

class CDialog;

// A dialog template: its controls and its title as the template gives it.
struct DialogTemplate {
  int id;
  std::string title;
  std::vector<ControlSpec> controls;
};

class IDialogView {
 public:
  virtual ~IDialogView() = default;
  virtual IControl* Find(int id) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  virtual void SetFocus(int /*id*/) {}
};

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  virtual std::unique_ptr<IDialogView> CreateView(int templateId, CDialog& dialog, IDialogView* parent) = 0;
  virtual void ShowView(IDialogView& view) = 0;
  // Runs a nested loop until EndModal is called for the view; returns its code.
  virtual int RunModal(IDialogView& view, CDialog& dialog) = 0;
  virtual void EndModal(IDialogView& view, int code) = 0;
  virtual int MessageBox(IDialogView* parent, const std::string& text, const std::string& title, MbIcon icon,
                         MbButtons buttons) = 0;
  // filter: "Name (*.bin)|*.bin|All Files (*.*)|*.*" pairs as in the templates.
  virtual std::optional<std::string> OpenFile(IDialogView* parent, const std::string& filter,
                                              const std::string& initialPath) = 0;
  // The save-file dialog with the same filter list; the chosen path, or
  // nothing when the user cancels. Replacing a file is the caller's to do.
  virtual std::optional<std::string> SaveFile(IDialogView* parent, const std::string& filter,
                                              const std::string& initialPath) = 0;
  // Opens a web address or a file with the desktop's default handler.
  virtual bool ShellOpen(const std::string& target) = 0;
  // Opens a local file with the desktop's default handler, whatever its path
  // text holds (never as a web address).
  virtual bool OpenLocalFile(const std::string& path) = 0;
  virtual IEventLoop& Loop() = 0;
};

class CDialog {
 public:
  CDialog(IWindowSystem& ws, int templateId, CDialog* parent = nullptr);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  int TemplateId() const { return templateId_; }
  IWindowSystem& Windows() { return ws_; }
  IEventLoop& Loop() { return ws_.Loop(); }

  // Opens the dialog, runs it modally and closes it; returns the end code.
  int DoModal();
  // Opens the dialog without a modal loop (a main window driven from outside).
  bool Create();
  void DestroyWindow();
  bool IsOpen() const { return view_ != nullptr; }
  IDialogView* View() { return view_.get(); }
  void EndDialog(int code);

  void SetWindowText(const std::string& title);
  int MessageBox(const std::string& text, const std::string& title, MbIcon icon = MbIcon::None,
                 MbButtons buttons = MbButtons::Ok);

  // Window timers by identifier, as the window's own: ticks reach OnTimer.
  // Setting a running timer again restarts its period.
  void SetTimer(int id, int periodMs);
  void KillTimer(int id);
  bool HasTimer(int id) const { return timers_.count(id) != 0; }

  // Notifications from the view.
  virtual bool OnInitDialog() { return true; }
  virtual void OnCommand(int id);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnSelChange(int /*id*/) {}
  virtual void OnDoubleClick(int /*id*/) {}
  virtual void OnListSelect(int /*id*/, int /*row*/) {}
  virtual void OnListCheck(int /*id*/, int /*row*/, bool /*checked*/) {}
  virtual void OnColumnClick(int /*id*/, int /*column*/) {}
  virtual void OnTimer(int /*id*/) {}
  virtual void OnDestroy() {}
  // Extra items of the window's system menu: (command, text).
  virtual std::vector<std::pair<int, std::string>> SystemMenuItems() const { return {}; }
  // The right-click menu of one control (the device list's): (command,
  // text), a command of 0 standing for a separator; none: the window's.
  virtual std::vector<std::pair<int, std::string>> ControlMenuItems(int /*id*/) const { return {}; }
  // Whether an item of either menu can be chosen now (as a button is enabled).
  virtual bool SystemMenuItemEnabled(int /*command*/) const { return true; }

 protected:
  // By number; dialogs reach their controls through CDialogOf's typed Item().
  IControl& ItemById(int id);
  void CheckRadioButtonById(int firstId, int lastId, int checkId);
  int GetCheckedRadioButtonById(int firstId, int lastId);  // 0 when none is checked
  bool GetIntById(int id, int& value);

 private:
  IWindowSystem& ws_;
  int templateId_;
  CDialog* parent_;
  std::unique_ptr<IDialogView> view_;
  std::map<int, IEventLoop::Handle> timers_;
  bool modal_ = false;
};

// A dialog whose controls are named by its own identifier enum: asking it for
// another template's control does not compile.
template <typename Id>
class CDialogOf : public CDialog {
 public:
  using CDialog::CDialog;
  IControl& Item(Id id) { return ItemById(int(id)); }

  // Radio-button groups by an identifier range, as the templates number them.
  void CheckRadioButton(Id firstId, Id lastId, Id checkId) { CheckRadioButtonById(firstId, lastId, checkId); }
  int GetCheckedRadioButton(Id firstId, Id lastId) { return GetCheckedRadioButtonById(firstId, lastId); }

  // Integer data exchange: false (after "Enter an integer.") when the field
  // does not hold an integer.
  bool GetInt(Id id, int& value) { return GetIntById(id, value); }
};

}  // namespace corvane
