#pragma once

#include <QHeaderView>

namespace halcyra {

// The file list's header. Past the list's one column the rest of the header band is drawn as an
// empty header section, so the header spans the whole list while the column keeps its own width
// and its divider, which the user drags to widen the column.
class ListHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit ListHeader(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace halcyra
