// Blob fields: untyped blobs, memos, graphics and formatted memos. Their data does not
// live in the record buffer (DataSize 0: the buffer only says whether the field is
// null); it is read and written through the dataset's blob stream, which marks the
// field modified when written. The mark belongs to the edit that wrote: the dataset
// clears it at every change of its state (post, cancel, a new record, close).
#pragma once

#include "platform/core/Stream.h"
#include "platform/db/Field.h"

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner = nullptr) : TBlobField(owner, ftBlob) {}
  int DataSize() const override { return 0; }
  bool IsBlob() const final { return true; }

  // Whether a blob stream wrote the field during the current edit or insert.
  bool Modified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  // Size of the data in bytes.
  std::int64_t BlobSize() const;
  // Replaces the data with the whole of stream / writes the whole data into stream.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // Empties the data through a write stream.
  void Clear() override;

 protected:
  TBlobField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

  void CheckTypeSize(int size) const override;
  // The data as 8-bit text.
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& text) override;
  Variant GetAsVariant() const override { return Variant(GetAsString()); }
  void SetVarValue(const Variant& value) override { SetAsStringValue(value.AsString()); }
  // "(Blob)", in capitals when the field holds data ("(BLOB)"); memos say "(Memo)".
  std::string GetText(bool displayText) const override;
  virtual const char* Label() const { return "Blob"; }

 private:
  bool modified_ = false;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner = nullptr) : TBlobField(owner, ftMemo) {}

 protected:
  TMemoField(TComponent* owner, TFieldType type) : TBlobField(owner, type) {}
  // The text itself for editing, the label for showing.
  std::string GetText(bool displayText) const override;
  const char* Label() const override { return "Memo"; }
};

class TFmtMemoField : public TMemoField {
 public:
  explicit TFmtMemoField(TComponent* owner = nullptr) : TMemoField(owner, ftFmtMemo) {}
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner = nullptr) : TBlobField(owner, ftGraphic) {}

 protected:
  const char* Label() const override { return "Graphic"; }
};
