// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The generic host of every dialog: builds the template, binds each control
// tagged "ctl<id>" to its adapter, and reports clicks, selection changes and
// checks back to the humble dialog as commands.
#include <QDialog>
#include <functional>
#include <map>
#include <memory>

#include "window/Dialog.h"

namespace corvane {

class QtDialogView : public QDialog, public IDialogView {
 public:
  // Builds nothing when the template is not registered: check Built().
  QtDialogView(int templateId, CDialog& dialog, QWidget* parent);
  bool Built() const { return built_; }

  IControl* Find(int id) override;
  void SetTitle(const std::string& title) override;
  std::string Title() const override;
  void SetFocus(int id) override;

  void reject() override;
  void accept() override;
  void EndWith(int code) { QDialog::done(code); }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Handlers run after the widget's signal returns, as a window message
  // would: a handler that opens a dialog must not run inside the signal.
  void Deliver(std::function<void()> call);
  void Bind(int id, QWidget* w);
  void AddSystemMenu();
  // The menu of items at a point of the screen; separators where a command is 0.
  void ShowMenu(const std::vector<std::pair<int, std::string>>& items, const QPoint& global);
  void SetFrame();

  CDialog& dialog_;
  bool built_ = false;
  std::map<int, std::unique_ptr<IControl>> controls_;
  std::map<int, QWidget*> widgets_;
};

}  // namespace corvane
