/*
 * Ties the about box to its template, IDD_ABOUTBOX, and parent.
 */
#include "app/AboutDlg.h"

#include "app/Templates.h"

namespace corvane {

CAboutDlg::CAboutDlg(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_ABOUTBOX, parent) {}

}  // namespace corvane
