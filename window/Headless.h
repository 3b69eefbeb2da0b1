// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless backend: in-memory controls, message boxes answered by a
// callback, modal runs driven by a scripted user: the window's own tests.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/AddressTyping.h"
#include "window/Dialog.h"

namespace corvane {

class HeadlessControl : public IControl {
 public:
  explicit HeadlessControl(const ControlSpec& spec);
  int Id() const override { return id_; }
  ControlKind Kind() const override { return kind_; }
  std::string Text() const override;
  void SetText(const std::string& text) override;
  bool IsEnabled() const override { return enabled_; }
  void Enable(bool on) override { enabled_ = on; }
  bool IsVisible() const override { return visible_; }
  void Show(bool on) override { visible_ = on; }
  void SetLimitText(int bytes) override { limit_ = bytes; }
  int LimitText() const override { return limit_; }
  bool IsChecked() const override { return checked_; }
  void SetChecked(bool on) override { checked_ = on; }
  int GetAddress(std::array<std::uint8_t, 4>& out) const override;
  void SetAddress(const std::array<std::uint8_t, 4>& a) override;
  void ClearAddress() override;
  void ResetContent() override;
  int AddString(const std::string& s) override;
  int Count() const override { return int(items_.size()); }
  std::string ItemString(int i) const override;
  int CurSel() const override { return curSel_; }
  void SetCurSel(int i) override;
  void SetColumns(const std::vector<ListColumn>& c) override { columns_ = c; }
  std::vector<ListColumn> Columns() const override { return columns_; }
  int RowCount() const override { return int(rows_.size()); }
  void InsertRow(int index, const std::vector<std::string>& cells) override;
  void RemoveRow(int index) override;
  void RemoveAllRows() override;
  void SetCell(int row, int col, const std::string& text) override;
  std::string Cell(int row, int col) const override;
  void SetRowChecked(int row, bool on) override;
  bool RowChecked(int row) const override;
  void SetSelectedRow(int row) override { selectedRow_ = row; }
  int SelectedRow() const override { return selectedRow_; }
  void SetSortIndicator(int column, bool ascending) override { sortColumn_ = column, sortAscending_ = ascending; }
  void SetCellTip(int row, int col, const std::string& tip) override;
  std::string CellTip(int row, int col) const override;
  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return sortAscending_; }
  void SetRange(int lo, int hi) override { lo_ = lo, hi_ = hi; }
  void SetPos(int p) override { pos_ = p; }
  int Pos() const override { return pos_; }
  int RangeHigh() const { return hi_; }
  int Group() const { return group_; }

  // What a user can do to the control; the view turns them into commands.
  // An octet of an address field: a value over 255 is refused (false).
  bool TypeOctet(int index, std::optional<int> value);  // nullopt: blank
  // The caret into an address field's octet, its text selected (tabbing in).
  void EnterOctet(int index) { address_.EnterOctet(index); }
  // Keys typed into an address field, through the field's typing rules.
  void TypeAddressKeys(std::string_view keys);

 private:
  struct Row {
    std::vector<std::string> cells;
    bool checked = false;
    std::vector<std::string> tips = {};
  };
  int id_;
  ControlKind kind_;
  int group_;
  std::string text_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  int limit_ = 0;
  AddressTyping address_;  // an address field's octets and caret
  std::vector<std::string> items_;
  int curSel_ = -1;
  std::vector<ListColumn> columns_;
  std::vector<Row> rows_;
  int selectedRow_ = -1;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  int lo_ = 0, hi_ = 100, pos_ = 0;
};

class HeadlessWindowSystem;

class HeadlessView : public IDialogView {
 public:
  HeadlessView(HeadlessWindowSystem& ws, const DialogTemplate& tpl, CDialog& dialog);
  IControl* Find(int id) override;
  void SetTitle(const std::string& title) override { title_ = title; }
  std::string Title() const override { return title_; }
  int TemplateId() const { return templateId_; }
  CDialog& Dialog() { return dialog_; }
  HeadlessControl& Control(int id);

  // The scripted user. Each acts only on an enabled, visible control, as a
  // person could; returns false when the control did not take the action.
  bool Press(int id);
  // Replaces the text, cut to the limit as typing is; a text the program set
  // stays whole until then. A text with a tab is refused.
  bool Type(int id, const std::string& text);
  bool TypeAddress(int id, std::array<std::optional<int>, 4> octets);
  // An address field as typed key by key: digits, '.', ' ' and '\b'
  // (Backspace), from where the caret is. TabInto puts the caret into the
  // field as Tab does, its first octet selected.
  bool TabInto(int id);
  bool TypeKeys(int id, std::string_view keys);
  bool Pick(int id, int item);                  // drop-down list choice
  bool ClickRow(int id, int row);               // select a list row
  bool ToggleRow(int id, int row);              // flip a row's check box
  bool DoubleClickRow(int id, int row);
  bool ClickHeader(int id, int column);         // a list's column header
  void Escape() { dialog_.OnCommand(IDCANCEL); }

  bool ended = false;
  int endCode = 0;
  bool looping = false;  // the modal run is in its event loop

 private:
  bool Usable(int id);
  HeadlessWindowSystem& ws_;
  int templateId_;
  CDialog& dialog_;
  std::string title_;
  std::map<int, std::unique_ptr<HeadlessControl>> controls_;
};

struct RecordedMessage {
  std::string text, title;
  MbIcon icon;
  MbButtons buttons;
};

class HeadlessWindowSystem : public IWindowSystem {
 public:
  HeadlessWindowSystem(IEventLoop& loop, std::vector<DialogTemplate> templates);

  std::unique_ptr<IDialogView> CreateView(int templateId, CDialog& dialog, IDialogView* parent) override;
  void ShowView(IDialogView&) override {}
  int RunModal(IDialogView& view, CDialog& dialog) override;
  void EndModal(IDialogView& view, int code) override;
  int MessageBox(IDialogView* parent, const std::string& text, const std::string& title, MbIcon icon,
                 MbButtons buttons) override;
  std::optional<std::string> OpenFile(IDialogView* parent, const std::string& filter,
                                      const std::string& initialPath) override;
  std::optional<std::string> SaveFile(IDialogView* parent, const std::string& filter,
                                      const std::string& initialPath) override;
  bool ShellOpen(const std::string& target) override;
  bool OpenLocalFile(const std::string& path) override;
  IEventLoop& Loop() override { return loop_; }

  // The user at a modal dialog: acts on the view, then returns. A dialog
  // still open after the script runs the event loop until it ends itself
  // (runLoopWhileOpen); one that the loop cannot end is cancelled and
  // counted in unfinishedModals.
  std::function<void(HeadlessView&)> onModal;
  // The user at a message box: returns the button pressed. Default: OK, or Yes.
  std::function<int(const RecordedMessage&)> onMessage;
  std::function<std::optional<std::string>(const std::string& filter)> onOpenFile;
  std::function<std::optional<std::string>(const std::string& filter)> onSaveFile;

  bool runLoopWhileOpen = true;
  std::vector<RecordedMessage> messages;
  std::vector<std::string> opened;  // ShellOpen targets
  std::vector<std::string> openedFiles;  // OpenLocalFile paths
  int unfinishedModals = 0;
  const DialogTemplate* Template(int id) const;

 private:
  IEventLoop& loop_;
  std::vector<DialogTemplate> templates_;
};

}  // namespace corvane
