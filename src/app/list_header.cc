/*
 * Paints the header as usual, then fills the band past the last section with one more empty
 * section, which the style draws as the end section.
 */
#include "app/list_header.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace halcyra {

ListHeader::ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // A tree view's own header is set up so.
  setSectionsMovable(true);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setStretchLastSection(false);
}

void ListHeader::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  // This is the right edge of the sections in viewport pixels. For example, length 466, offset 0
  // and width 600 leave a band 134 pixels wide starting at x 466.
  const int sections_end = length() - offset();
  const int width = viewport()->width();
  if (count() == 0 || sections_end >= width) return;
  QRect rest(0, 0, width - sections_end, viewport()->height());
  if (!isRightToLeft()) rest.moveLeft(sections_end);
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = rest;
  option.section = count();
  option.position = QStyleOptionHeader::End;
  QPainter painter(viewport());
  style()->drawControl(QStyle::CE_Header, &option, &painter, this);
}

}  // namespace halcyra
