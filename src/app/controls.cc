#include "app/controls.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <cmath>

#include "app/list_header.h"
#include "sys/runtime_error.h"

namespace halcyra {

void PushButton::mouseMoveEvent(QMouseEvent* event) {
  emit mouseMoved();
  QPushButton::mouseMoveEvent(event);
  // The button's move is its own: the window underneath must not see it and reset the hand.
  event->accept();
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    animateClick();
    return;
  }
  QPushButton::keyPressEvent(event);
}

OptionButton::OptionButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  setAutoExclusive(false);
}

void OptionButton::nextCheckState() {
  if (!isChecked()) setChecked(true);
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  // Tenths of a percent, so a real value shows its share closely.
  setRange(0, 1000);
  setValue(0);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
}

void ProgressBar::SetValue(double value) {
  value_ = value;
  setValue(static_cast<int>(std::lround(value * 10)));
}

void ProgressBar::SetText(const QString& text) {
  // The bar's format would expand "%" sequences; a file name must show as it is.
  QString escaped = text;
  setFormat(escaped.replace(QLatin1Char('%'), QLatin1String("%%")));
}

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setMouseTracking(true);
  setHeader(new ListHeader(this));
  // Long paths keep their file name in sight; the row's tooltip gives the whole path.
  setTextElideMode(Qt::ElideMiddle);
  // A run's marks belong to the list it ran over: any change to the rows takes them away.
  const auto clear = [this] { ClearRowOutcomes(*this); };
  connect(model(), &QAbstractItemModel::rowsInserted, this, clear);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, clear);
  connect(model(), &QAbstractItemModel::rowsMoved, this, clear);
  connect(model(), &QAbstractItemModel::modelReset, this, clear);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  emit mouseDown();
  QTreeWidget::mousePressEvent(event);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
  emit mouseMoved(event->position().toPoint(), event->globalPosition().toPoint());
  // The rows are moved by the list's own handlers; the view's drag selection would fight them.
  if (!(event->buttons() & Qt::LeftButton)) QTreeWidget::mouseMoveEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  emit mouseUp();
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  emit dblClick();
}

void ListView::keyPressEvent(QKeyEvent* event) {
  emit keyDown(event->key(), event->modifiers());
  QTreeWidget::keyPressEvent(event);
}

void ListView::dragEnterEvent(QDragEnterEvent* event) { emit dragOver(event); }

void ListView::dragMoveEvent(QDragMoveEvent* event) { emit dragOver(event); }

// The rows go with the model after this part of the list is gone: no mark to clear then.
ListView::~ListView() { model()->disconnect(this); }

void ListView::dropEvent(QDropEvent* event) { emit dropped(event); }

int RowCount(const ListView& list) { return list.topLevelItemCount(); }

namespace {

// Row `position`, counted from 1. A row that vanished while a long action let the window work
// raises the list's own failure.
const QTreeWidgetItem& Row(const ListView& list, int position) {
  const QTreeWidgetItem* item = list.topLevelItem(position - 1);
  if (item == nullptr) throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
  return *item;
}

}  // namespace

QString RowText(const ListView& list, int position) { return Row(list, position).text(0); }

void SetRowOutcome(ListView& list, int position, RowOutcome outcome, const QString& words) {
  QTreeWidgetItem* item = list.topLevelItem(position - 1);
  if (item == nullptr) return;  // the row went while the run let the window work
  QStyle::StandardPixmap mark = QStyle::SP_DialogApplyButton;
  switch (outcome) {
    case RowOutcome::kConverted:
      break;
    case RowOutcome::kWarned:
      mark = QStyle::SP_MessageBoxWarning;
      break;
    case RowOutcome::kSkipped:
      mark = QStyle::SP_MediaSkipForward;
      break;
    case RowOutcome::kFailed:
      mark = QStyle::SP_MessageBoxCritical;
      break;
  }
  const QSignalBlocker quiet(list.model());
  item->setIcon(0, list.style()->standardIcon(mark));
  item->setData(0, kOutcomeRole, words);
  list.viewport()->update();
}

void ClearRowOutcomes(ListView& list) {
  const QSignalBlocker quiet(list.model());
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list.topLevelItem(i);
    if (item->data(0, kOutcomeRole).isNull()) continue;
    item->setIcon(0, QIcon());
    item->setData(0, kOutcomeRole, QVariant());
  }
  list.viewport()->update();
}

QString RowSubFolder(const ListView& list, int position) {
  return Row(list, position).data(0, kSubFolderRole).toString();
}

}  // namespace halcyra
