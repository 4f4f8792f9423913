// The picture list of a panel, referenced by index, and the links through which a control
// names one of its pictures and hears when that choice changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/dib/DIBSurface.h"

class TDIBImageList {
 public:
  TDIBImageList() = default;
  // Pictures whose pixels Owner keeps alive (Owner is shared, so copies of the list are cheap).
  TDIBImageList(std::vector<TDIBImage> Images, std::vector<std::string> Names, std::shared_ptr<const void> Owner);

  int Count() const { return static_cast<int>(FImages.size()); }
  // The picture at Index, or null for an index outside the list.
  const TDIBImage* Image(int Index) const;
  const std::string& Name(int Index) const { return FNames.at(static_cast<std::size_t>(Index)); }

 private:
  std::vector<TDIBImage> FImages;
  std::vector<std::string> FNames;
  std::shared_ptr<const void> FOwner;
};

class TDIBImageLink {
 public:
  // Called after the list or the index changed.
  std::function<void()> OnChange;

  void SetImageList(const TDIBImageList* List);
  void SetIndex(int Index);
  void Assign(const TDIBImageList* List, int Index);
  int Index() const { return FIndex; }
  // The linked picture, or null when no list is set or the index names none.
  const TDIBImage* Image() const { return FList != nullptr ? FList->Image(FIndex) : nullptr; }

 private:
  void Changed() const {
    if (OnChange) OnChange();
  }

  const TDIBImageList* FList = nullptr;
  int FIndex = -1;
};
