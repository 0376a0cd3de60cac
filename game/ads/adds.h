#pragma once
// The build's advert settings and the launch-time advert flags.
//
// AddIds: read-only access to the identifiers, store identity and signing fields of the build
// (content/settings.yaml, read by the app at start); any code may call it at any time.
// Adds: on the first scene's persistent settings object. When it is created it writes the
// stored advert flags every other advert component reads; when first enabled it keeps the screen
// awake and brings up the re-engagement notification object.
// AddData: the settings asset "AddsDataSetting" that points at the Adds template.
// BundleIdList: the app lists the cross-promotion items work with.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/reflect.h"
#include "platform/services/services.h"

namespace sd::game {

// The build settings of this run: the app's, or defaults when the run made no services (tests
// that do not need them).
const Settings& BuildSettings();

class AddIds {
 public:
  static const BuildIds& ids() { return BuildSettings().ids; }
#define SD_ADD_ID(name)                    \
  static decltype(BuildIds::name) name() { \
    return ids().name;                     \
  }
  SD_ADD_ID(AdmobAOId)
  SD_ADD_ID(AdmobBannerId)
  SD_ADD_ID(AdmobInterstitialId)
  SD_ADD_ID(AdmobNativeBannerId)
  SD_ADD_ID(AdmobRVId)
  SD_ADD_ID(AdmobRVInt)
  SD_ADD_ID(AdmobAppId)
  SD_ADD_ID(propertyID)
  SD_ADD_ID(MoreGamesURL)
  SD_ADD_ID(AppName)
  SD_ADD_ID(Package)
  SD_ADD_ID(Version)
  SD_ADD_ID(Bundle)
  SD_ADD_ID(KeyPass)
  SD_ADD_ID(KeyPath)
  SD_ADD_ID(AdmobBannerId_Amazon)
  SD_ADD_ID(AdmobInterstitialId_Amazon)
  SD_ADD_ID(AppID)
  SD_ADD_ID(InterstitialZoneID)
  SD_ADD_ID(ChartbostApp)
  SD_ADD_ID(ChartboostSig)
  SD_ADD_ID(AmazonPropertyID)
  SD_ADD_ID(AAppName)
  SD_ADD_ID(APackage)
  SD_ADD_ID(AVersion)
  SD_ADD_ID(ABundle)
  SD_ADD_ID(nutralbuild)
  SD_ADD_ID(AKeyPass)
  SD_ADD_ID(AKeyPath)
#undef SD_ADD_ID
};

class Adds final : public Component {
 public:
  bool SmartBanner = false;
  bool TopBanner = false;
  bool IsFamily = false;
  bool IsAmazon = false;

  void Awake();
  void OnEnable();

  // The launch-time flags, in their order (also run by Awake).
  void WriteFlags() const;

 private:
  bool enabledOnce_ = false;
};

class AddData final : public Component {
 public:
  // The Adds template the settings asset names.
  reflect::TemplateRef AddsPrefab;

  // The asset's holder made from "AddsDataSetting" on first use; empty when the template is
  // missing or holds no AddData. Kept for the rest of the run.
  static AddData* Instance();
};

class BundleIdList final : public Component {
 public:
  static Ref<BundleIdList> instance;
  std::vector<std::string> urls;
  std::vector<std::string> onlyOnDisplay;

  void Awake() { instance = this; }
};

}  // namespace sd::game
