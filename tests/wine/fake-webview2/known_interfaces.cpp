/*
 * Turns an interface identifier into readable text for the log. A fixed table pairs names with
 * identifiers, partly taken from the WebView2 ABI header and partly defined here for COM's own
 * interfaces. The lookup walks the table from the top and returns the first match; an identifier
 * with no row is formatted as a GUID string, so the caller gets usable text either way. The table
 * is constant and the lookup keeps no state between calls, so calls need no particular order.
 */
#include "known_interfaces.hpp"

#include <cstdio>

#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {
namespace {

// One row of the table. Both members are plain pointers that own nothing, so what they point to
// must outlive the table: string literals and constants with static storage do, a temporary GUID
// would not.
struct KnownInterface {
  const char* name;
  // Points at the identifier where it is defined instead of repeating its value, so a row cannot
  // drift from the ABI header. It is dereferenced without a null check, so each row must have one.
  const GUID* iid;
};

// Besides the WebView2 interfaces, the ones COM itself and marshalling code commonly ask for.
constexpr GUID iid_marshal = {0x00000003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// INoMarshal is a marker interface: it has no methods of its own, and an object answers it to say
// that it must not be marshalled.
constexpr GUID iid_no_marshal = {0xECC8691B, 0xC1DB, 0x4DC0, {0x85, 0x5E, 0x65, 0xF6, 0xC5, 0x51, 0xAF, 0x49}};
// IAgileObject is a marker too. COM asks for it to learn whether an object may be called from any
// apartment without a proxy, so such queries can turn up for handlers passed to the runtime.
constexpr GUID iid_agile_object = {0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};
// Each COM object answers IUnknown, and the pointer returned for it is what identifies the object,
// so it is a common question even from code that needs no particular interface.
constexpr GUID iid_unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Each numbered version of a WebView2 interface is a separate COM interface with its own
// identifier, so ICoreWebView2_2 and ICoreWebView2_3 need a row each. Name and identifier are
// paired by hand: a mismatched row compiles and puts the wrong name in the log. A row affects only
// the text returned here and does not make any object support the interface. The last ten rows use
// IID_ constants instead of a type's iid member. A new interface needs just one more row, since
// the lookup takes the length from the array.
const KnownInterface known[] = {
    {"IUnknown", &iid_unknown},
    {"IMarshal", &iid_marshal},
    {"INoMarshal", &iid_no_marshal},
    {"IAgileObject", &iid_agile_object},
    {"ICoreWebView2", &webview2::ICoreWebView2::iid},
    {"ICoreWebView2_2", &webview2::ICoreWebView2_2::iid},
    {"ICoreWebView2_3", &webview2::ICoreWebView2_3::iid},
    {"ICoreWebView2_4", &webview2::ICoreWebView2_4::iid},
    {"ICoreWebView2_5", &webview2::ICoreWebView2_5::iid},
    {"ICoreWebView2_6", &webview2::ICoreWebView2_6::iid},
    {"ICoreWebView2_7", &webview2::ICoreWebView2_7::iid},
    {"ICoreWebView2_8", &webview2::ICoreWebView2_8::iid},
    {"ICoreWebView2_9", &webview2::ICoreWebView2_9::iid},
    {"ICoreWebView2_10", &webview2::ICoreWebView2_10::iid},
    {"ICoreWebView2_11", &webview2::ICoreWebView2_11::iid},
    {"ICoreWebView2_12", &webview2::ICoreWebView2_12::iid},
    {"ICoreWebView2_13", &webview2::ICoreWebView2_13::iid},
    {"ICoreWebView2_14", &webview2::ICoreWebView2_14::iid},
    {"ICoreWebView2_15", &webview2::ICoreWebView2_15::iid},
    {"ICoreWebView2_16", &webview2::ICoreWebView2_16::iid},
    {"ICoreWebView2_17", &webview2::ICoreWebView2_17::iid},
    {"ICoreWebView2_18", &webview2::ICoreWebView2_18::iid},
    {"ICoreWebView2_19", &webview2::ICoreWebView2_19::iid},
    {"ICoreWebView2_20", &webview2::ICoreWebView2_20::iid},
    {"ICoreWebView2_21", &webview2::ICoreWebView2_21::iid},
    {"ICoreWebView2_22", &webview2::ICoreWebView2_22::iid},
    {"ICoreWebView2Settings", &webview2::ICoreWebView2Settings::iid},
    {"ICoreWebView2Settings2", &webview2::ICoreWebView2Settings2::iid},
    {"ICoreWebView2Settings3", &webview2::ICoreWebView2Settings3::iid},
    {"ICoreWebView2Settings4", &webview2::ICoreWebView2Settings4::iid},
    {"ICoreWebView2Settings5", &webview2::ICoreWebView2Settings5::iid},
    {"ICoreWebView2Settings6", &webview2::ICoreWebView2Settings6::iid},
    {"ICoreWebView2Settings7", &webview2::ICoreWebView2Settings7::iid},
    {"ICoreWebView2Settings8", &webview2::ICoreWebView2Settings8::iid},
    {"ICoreWebView2Settings9", &webview2::ICoreWebView2Settings9::iid},
    {"ICoreWebView2Environment", &webview2::ICoreWebView2Environment::iid},
    {"ICoreWebView2Environment2", &webview2::ICoreWebView2Environment2::iid},
    {"ICoreWebView2Environment3", &webview2::ICoreWebView2Environment3::iid},
    {"ICoreWebView2Environment4", &webview2::ICoreWebView2Environment4::iid},
    {"ICoreWebView2Environment5", &webview2::ICoreWebView2Environment5::iid},
    {"ICoreWebView2Environment6", &webview2::ICoreWebView2Environment6::iid},
    {"ICoreWebView2Environment7", &webview2::ICoreWebView2Environment7::iid},
    {"ICoreWebView2Environment8", &webview2::ICoreWebView2Environment8::iid},
    {"ICoreWebView2Environment9", &webview2::ICoreWebView2Environment9::iid},
    {"ICoreWebView2Environment10", &webview2::ICoreWebView2Environment10::iid},
    {"ICoreWebView2Controller", &webview2::ICoreWebView2Controller::iid},
    {"ICoreWebView2Controller2", &webview2::ICoreWebView2Controller2::iid},
    {"ICoreWebView2Controller3", &webview2::ICoreWebView2Controller3::iid},
    {"ICoreWebView2Controller4", &webview2::ICoreWebView2Controller4::iid},
    {"ICoreWebView2Frame", &webview2::ICoreWebView2Frame::iid},
    {"ICoreWebView2Frame2", &webview2::ICoreWebView2Frame2::iid},
    {"ICoreWebView2Frame3", &webview2::ICoreWebView2Frame3::iid},
    {"ICoreWebView2Frame4", &webview2::ICoreWebView2Frame4::iid},
    {"ICoreWebView2Frame5", &webview2::ICoreWebView2Frame5::iid},
    {"ICoreWebView2Frame6", &webview2::ICoreWebView2Frame6::iid},
    {"ICoreWebView2Frame7", &webview2::ICoreWebView2Frame7::iid},
    {"ICoreWebView2FrameCreatedEventArgs", &webview2::ICoreWebView2FrameCreatedEventArgs::iid},
    {"ICoreWebView2Profile", &webview2::ICoreWebView2Profile::iid},
    {"ICoreWebView2EnvironmentOptions", &webview2::ICoreWebView2EnvironmentOptions::iid},
    {"ICoreWebView2ControllerOptions", &webview2::ICoreWebView2ControllerOptions::iid},
    {"ICoreWebView2WebResourceRequestedEventArgs", &webview2::ICoreWebView2WebResourceRequestedEventArgs::iid},
    {"ICoreWebView2WebResourceRequestedEventArgs2", &webview2::ICoreWebView2WebResourceRequestedEventArgs2::iid},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
     &webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
     &webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid},
    {"ICoreWebView2NavigationStartingEventHandler", &webview2::ICoreWebView2NavigationStartingEventHandler::iid},
    {"ICoreWebView2NavigationStartingEventArgs", &webview2::ICoreWebView2NavigationStartingEventArgs::iid},
    {"ICoreWebView2NewWindowRequestedEventHandler", &webview2::ICoreWebView2NewWindowRequestedEventHandler::iid},
    {"ICoreWebView2NewWindowRequestedEventArgs", &webview2::ICoreWebView2NewWindowRequestedEventArgs::iid},
    {"ICoreWebView2DownloadStartingEventHandler", &webview2::ICoreWebView2DownloadStartingEventHandler::iid},
    {"ICoreWebView2DownloadStartingEventArgs", &webview2::ICoreWebView2DownloadStartingEventArgs::iid},
    {"ICoreWebView2DownloadOperation", &webview2::ICoreWebView2DownloadOperation::iid},
    {"ICoreWebView2WindowCloseRequestedEventHandler", &webview2::ICoreWebView2WindowCloseRequestedEventHandler::iid},
    {"ICoreWebView2WebResourceRequestedEventHandler", &webview2::ICoreWebView2WebResourceRequestedEventHandler::iid},
    {"ICoreWebView2WebResourceRequest", &webview2::ICoreWebView2WebResourceRequest::iid},
    {"ICoreWebView2WebResourceResponse", &webview2::ICoreWebView2WebResourceResponse::iid},
    {"ICoreWebView2HttpRequestHeaders", &webview2::ICoreWebView2HttpRequestHeaders::iid},
    {"ICoreWebView2HttpResponseHeaders", &webview2::ICoreWebView2HttpResponseHeaders::iid},
    {"ICoreWebView2HttpHeadersCollectionIterator", &webview2::ICoreWebView2HttpHeadersCollectionIterator::iid},
    {"ICoreWebView2Deferral", &webview2::ICoreWebView2Deferral::iid},
    {"ICoreWebView2WebMessageReceivedEventHandler", &webview2::ICoreWebView2WebMessageReceivedEventHandler::iid},
    {"ICoreWebView2WebMessageReceivedEventArgs", &webview2::ICoreWebView2WebMessageReceivedEventArgs::iid},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
     &webview2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid},
    {"ICoreWebView2ProcessFailedEventHandler", &webview2::ICoreWebView2ProcessFailedEventHandler::iid},
    {"ICoreWebView2ProcessFailedEventArgs", &webview2::ICoreWebView2ProcessFailedEventArgs::iid},
    {"ICoreWebView2ContainsFullScreenElementChangedEventHandler",
     &webview2::ICoreWebView2ContainsFullScreenElementChangedEventHandler::iid},
    {"ICoreWebView2EnvironmentOptions2", &webview2::IID_ICoreWebView2EnvironmentOptions2},
    {"ICoreWebView2EnvironmentOptions3", &webview2::IID_ICoreWebView2EnvironmentOptions3},
    {"ICoreWebView2EnvironmentOptions4", &webview2::IID_ICoreWebView2EnvironmentOptions4},
    {"ICoreWebView2EnvironmentOptions5", &webview2::IID_ICoreWebView2EnvironmentOptions5},
    {"ICoreWebView2EnvironmentOptions6", &webview2::IID_ICoreWebView2EnvironmentOptions6},
    {"ICoreWebView2EnvironmentOptions7", &webview2::IID_ICoreWebView2EnvironmentOptions7},
    {"ICoreWebView2EnvironmentOptions8", &webview2::IID_ICoreWebView2EnvironmentOptions8},
    {"ICoreWebView2ControllerOptions2", &webview2::IID_ICoreWebView2ControllerOptions2},
    {"ICoreWebView2ControllerOptions3", &webview2::IID_ICoreWebView2ControllerOptions3},
    {"ICoreWebView2ControllerOptions4", &webview2::IID_ICoreWebView2ControllerOptions4},
};

}  // namespace

// Returns a string of its own in both cases, so the caller may keep it. The scan is linear, which
// is enough for a table of this size, and the order of rows would matter only if two had the same
// identifier.
std::string interface_name(REFIID iid) {
  for (const KnownInterface& entry : known) {
    // IsEqualGUID compares all 16 bytes, so identifiers that differ in a single digit stay
    // distinct.
    if (IsEqualGUID(iid, *entry.iid)) return entry.name;
  }
  // The registry form takes 32 hex digits, 4 hyphens and 2 braces, 38 characters in all, and the
  // terminating null makes 39, so 40 holds any identifier.
  char text[40];
  // Data1 to Data3 are printed as numbers and the eight bytes of Data4 in memory order, with a
  // hyphen after the second. The zero-padded widths keep leading zeros, so the length never
  // varies. If iid_no_marshal had no row, it would come out as
  // {ECC8691B-C1DB-4DC0-855E-65F6C551AF49}.
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
  // The local buffer is copied into the returned std::string before it goes out of scope.
  return text;
}

}  // namespace fake_webview2
