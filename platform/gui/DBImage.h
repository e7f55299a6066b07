// The data-aware image: the picture held in a graphic field of the current record
// (any image format Qt reads; bitmaps as stored by the system). Stretch scales it to
// the control, otherwise it is drawn at its size, centred when Center is set. The
// clipboard commands copy the picture out, or paste one in as a bitmap (which puts the
// dataset into edit mode and stores it in the field at once).
#pragma once

#include <QFrame>
#include <QImage>
#include <functional>
#include <string_view>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

class TDBImage : public QFrame {
 public:
  explicit TDBImage(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(std::string_view name);
  TField* Field() const { return link_.Field(); }

  // The picture shown (null when the field is empty or holds no readable image).
  const QImage& Picture() const { return picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  bool Center() const { return center_; }
  void SetCenter(bool on);

  // A click on the picture.
  std::function<void(TDBImage* sender)> OnClick;

  void CopyToClipboard();
  void CutToClipboard();
  // REQUIRES an image on the clipboard (nothing happens otherwise).
  void PasteFromClipboard();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Load();
  void StorePicture(const QImage& image);

  TFieldDataLink link_;
  QImage picture_;
  bool stretch_ = false;
  bool center_ = true;
};
