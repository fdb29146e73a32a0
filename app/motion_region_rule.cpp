// The motion-region rule's text and its reads and writes over Media2 and the
// analytics service.
#include "app/motion_region_rule.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/analytics/tan_req.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"

#include <QXmlStreamReader>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Builds and parses the XML text of a motion region and carries it to and from a camera's
// analytics rules. The read, delete, modify and create calls each fetch the profile anew through
// readProfile, work on its analytics configuration and free the fetched list before returning, so
// nothing is kept between calls. A modification edits the fetched rules in place with
// setParameters and sends them back. motionRuleAttachAndWrite starts from a list of configurations
// instead, attaches the first to the profile, and then modifies or creates a rule.
const char* const kItemName = "MotionRegion";

// Cuts off the prefix by hand because the parser runs with namespace processing off: "tt:Point"
// becomes "Point", and a name without a colon comes back whole. The result is a view into the
// argument's text, not a copy.
QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// The Media2 profile read with its video source and analytics configurations; the
// caller frees it.
_MediaProfileList* readProfile(ONVIF_DEVICE* device, const QByteArray& profileToken)
{
    tr2_GetProfiles_REQ request {};
    // The token narrows the reply to one profile. The types name the configurations to include;
    // without "Analytics" profileAnalytics would have nothing to return.
    request.TokenFlag = 1;
    snprintf(request.Token, sizeof(request.Token), "%s", profileToken.constData());
    request.TypeCount = 2;
    strcpy(request.Type[0], "VideoSource");
    strcpy(request.Type[1], "Analytics");
    tr2_GetProfiles_RES reply {};
    // The call returns 0 on failure; whatever the reply holds by then is released here, so callers
    // see either a list or null.
    if (onvif_tr2_GetProfiles(device, &request, &reply) == 0) {
        onvif_free_MediaProfiles(&reply.Profiles);
        return nullptr;
    }
    return reply.Profiles;
}

// The result points into the given list and is valid only until that list is freed. Later matching
// rules are ignored.
_ConfigList* firstMotionRule(_ConfigList* rules)
{
    for (_ConfigList* rule = rules; rule != nullptr; rule = rule->next)
        if (isMotionRegionRule(rule->Config.Type))
            return rule;
    return nullptr;
}

// Gives every "MotionRegion" item of the rule the new text, or adds one.
bool setParameters(onvif_Config& rule, const QByteArray& text)
{
    bool found = false;
    for (_ElementItemList* item = rule.Parameters.ElementItem; item != nullptr; item = item->next) {
        if (strcmp(item->ElementItem.Name, kItemName) != 0)
            continue;
        // The copy is made before the old text is freed, so when memory runs out the item keeps
        // its old text. Each item gets its own copy because each one's text is freed separately.
        char* copy = strdup(text.constData());
        if (copy == nullptr)
            return false;
        free(item->ElementItem.Any);
        item->ElementItem.Any = copy;
        item->ElementItem.AnyFlag = 1;
        found = true;
    }
    if (found)
        return true;
    // Reached only when the rule has no item of that name.
    _ElementItemList* item = onvif_add_ElementItem(&rule.Parameters.ElementItem);
    if (item == nullptr)
        return false;
    snprintf(item->ElementItem.Name, sizeof(item->ElementItem.Name), "%s", kItemName);
    item->ElementItem.Any = strdup(text.constData());
    // The flag is raised only when there is a text behind it.
    item->ElementItem.AnyFlag = item->ElementItem.Any != nullptr ? 1 : 0;
    return item->ElementItem.Any != nullptr;
}

// Only lends the rule list to the request; the caller still owns and frees it.
bool modifyRules(ONVIF_DEVICE* device, const char* configToken, _ConfigList* rules)
{
    tan_ModifyRules_REQ request {};
    snprintf(request.ConfigurationToken, sizeof(request.ConfigurationToken), "%s", configToken);
    request.Rule = rules;
    return onvif_tan_ModifyRules(device, &request, nullptr) != 0;
}

bool createRule(ONVIF_DEVICE* device, const char* configToken, const char* name, const char* type,
    const QByteArray& text)
{
    // The rule is built in a local list of one, which the request borrows. The single exit below
    // frees it whether building or sending failed or both worked.
    _ConfigList* rules = nullptr;
    _ConfigList* rule = onvif_add_Config(&rules);
    bool ok = rule != nullptr;
    if (ok) {
        snprintf(rule->Config.Name, sizeof(rule->Config.Name), "%s", name);
        snprintf(rule->Config.Type, sizeof(rule->Config.Type), "%s", type);
        ok = setParameters(rule->Config, text);
    }
    if (ok) {
        tan_CreateRules_REQ request {};
        snprintf(request.ConfigurationToken, sizeof(request.ConfigurationToken), "%s", configToken);
        request.Rule = rules;
        ok = onvif_tan_CreateRules(device, &request, nullptr) != 0;
    }
    onvif_free_Configs(&rules);
    return ok;
}

// Accepts null, so callers can pass the result of a failed readProfile straight in. The returned
// pointer lies inside the profile list and must not be used once that is freed.
onvif_VideoAnalyticsConfiguration* profileAnalytics(_MediaProfileList* profile)
{
    if (profile == nullptr || !profile->MediaProfile.Configurations.AnalyticsFlag)
        return nullptr;
    return &profile->MediaProfile.Configurations.Analytics;
}

} // namespace

QByteArray motionRegionText(int sensitivity, const QVector<QPoint>& points)
{
    // QByteArray::number ignores the locale: a comma never reaches the camera.
    QByteArray text = "<MotionRegionConfig Sensitivity=\"" + QByteArray::number(double(float(sensitivity) / 100.0f), 'f', 6) +
        "\" xmlns=\"http://www.onvif.org/ver20/analytics\"><Polygon xmlns=\"http://www.onvif.org/ver10/schema\">";
    for (const QPoint& p : points)
        text += "<Point x=\"" + QByteArray::number(p.x()) + "\" y=\"" + QByteArray::number(p.y()) + "\" />";
    text += "</Polygon></MotionRegionConfig>";
    // A text that is too long is dropped whole, since a shortened one would no longer be
    // well-formed XML. Exactly 1023 bytes still pass.
    return text.size() > kMotionRegionTextMax ? QByteArray() : text;
}

bool parseMotionRegionConfig(const char* text, MotionRegion& region)
{
    if (text == nullptr)
        return false;
    QXmlStreamReader xml {QByteArray(text)};
    xml.setNamespaceProcessing(false); // a serialised item may lack its prefixes' declarations
    if (!xml.readNextStartElement())
        return false;
    const QStringView sensitivity = xml.attributes().value(QStringLiteral("Sensitivity"));
    // A missing or unusable attribute leaves the region's previous sensitivity in place.
    if (!sensitivity.isEmpty()) {
        bool ok = false;
        const double value = sensitivity.toDouble(&ok);
        // The bound keeps the conversion to int in range: values below 1e6 give less than 1e8
        // after scaling. A text of "0.500000" becomes 50.
        if (ok && std::isfinite(value) && std::fabs(value) < 1e6)
            region.sensitivity = int(value * 100);
    }
    while (xml.readNextStartElement()) {
        if (localName(xml.name()) != QLatin1String("Polygon")) {
            // Moves past the whole element, children included, so that the next read finds its
            // sibling and does not descend into it.
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (localName(xml.name()) != QLatin1String("Point"))
                return true; // reading stops at the first sibling that is not a point
            bool okX = false;
            bool okY = false;
            const int x = xml.attributes().value(QStringLiteral("x")).toInt(&okX);
            const int y = xml.attributes().value(QStringLiteral("y")).toInt(&okY);
            // A point needs two whole numbers; one with x="1.5" or without y is left out and
            // reading goes on.
            if (okX && okY)
                region.points.append(QPoint(x, y));
            // Consumes the point's end tag. Without this the next read would stop at that tag and
            // the loop would end after one point.
            xml.skipCurrentElement();
        }
        // Only the first polygon counts; anything after it is not read.
        return true;
    }
    // Reached when there was no polygon: well-formed text still succeeds, with no points added.
    return !xml.hasError();
}

bool isMotionRegionRule(const char* type)
{
    // Compares all that follows the last colon, so "tt:MotionRegionDetector" matches but a longer
    // name that merely starts this way does not.
    const char* colon = strrchr(type, ':');
    return strcasecmp(colon != nullptr ? colon + 1 : type, "MotionRegionDetector") == 0;
}

MotionRuleRead motionRuleRead(ONVIF_DEVICE* device, const QByteArray& profileToken)
{
    MotionRuleRead read;
    _MediaProfileList* profiles = readProfile(device, profileToken);
    if (onvif_VideoAnalyticsConfiguration* analytics = profileAnalytics(profiles)) {
        // Set apart from ruleFound so that a caller can tell a profile without an analytics
        // configuration from one that merely lacks the rule.
        read.configPresent = true;
        if (_ConfigList* rule = firstMotionRule(analytics->RuleEngineConfiguration)) {
            read.ruleFound = true;
            // With several matching items the points add up and the last readable sensitivity
            // wins.
            for (_ElementItemList* item = rule->Config.Parameters.ElementItem; item != nullptr; item = item->next)
                if (strcmp(item->ElementItem.Name, kItemName) == 0 && item->ElementItem.Any != nullptr)
                    parseMotionRegionConfig(item->ElementItem.Any, read.region);
        }
    }
    // The region holds its own numbers, so it outlives the freed profile.
    onvif_free_MediaProfiles(&profiles);
    return read;
}

bool motionRuleDelete(ONVIF_DEVICE* device, const QByteArray& profileToken)
{
    _MediaProfileList* profiles = readProfile(device, profileToken);
    bool ok = false;
    onvif_VideoAnalyticsConfiguration* analytics = profileAnalytics(profiles);
    // Without a configuration or a matching rule nothing is sent and the result is false.
    if (_ConfigList* rule = analytics != nullptr ? firstMotionRule(analytics->RuleEngineConfiguration) : nullptr) {
        tan_DeleteRules_REQ request {};
        snprintf(request.ConfigurationToken, sizeof(request.ConfigurationToken), "%s", analytics->token);
        request.RuleNameCount = 1;
        // The camera is told which rule to delete by its name, taken from the profile just read;
        // one call removes one rule.
        snprintf(request.RuleName[0], sizeof(request.RuleName[0]), "%s", rule->Config.Name);
        ok = onvif_tan_DeleteRules(device, &request, nullptr) != 0;
    }
    onvif_free_MediaProfiles(&profiles);
    return ok;
}

bool motionRuleModify(ONVIF_DEVICE* device, const QByteArray& profileToken, const QByteArray& text)
{
    _MediaProfileList* profiles = readProfile(device, profileToken);
    bool ok = false;
    onvif_VideoAnalyticsConfiguration* analytics = profileAnalytics(profiles);
    if (_ConfigList* rule = analytics != nullptr ? firstMotionRule(analytics->RuleEngineConfiguration) : nullptr) {
        // The configuration's whole rule list goes back: the other rules unchanged.
        ok = setParameters(rule->Config, text) &&
            modifyRules(device, analytics->token, analytics->RuleEngineConfiguration);
    }
    onvif_free_MediaProfiles(&profiles);
    return ok;
}

bool motionRuleCreate(ONVIF_DEVICE* device, const QByteArray& profileToken, const QByteArray& text)
{
    _MediaProfileList* profiles = readProfile(device, profileToken);
    bool ok = false;
    // Does not look for an existing rule; changing one is the job of motionRuleModify. A profile
    // without an analytics configuration gives false, as there is no token to create the rule
    // under.
    if (onvif_VideoAnalyticsConfiguration* analytics = profileAnalytics(profiles))
        ok = createRule(device, analytics->token, "ZRMotionRegionDetector", "tt:MotionRegionDetector", text);
    onvif_free_MediaProfiles(&profiles);
    return ok;
}

bool motionRuleAttachAndWrite(ONVIF_DEVICE* device, const QByteArray& profileToken, const QByteArray& text)
{
    tr2_GetConfiguration filter {};
    filter.ProfileTokenFlag = 1;
    snprintf(filter.ProfileToken, sizeof(filter.ProfileToken), "%s", profileToken.constData());
    tr2_GetAnalyticsConfigurations_RES configs {};
    if (onvif_tr2_GetAnalyticsConfigurations(device, &filter, &configs) == 0) {
        log_ios_print(LL_ERROR, "%s, onvif_tr2_GetAnalyticsConfigurations failed\r\n", "enableMotionDetector2");
        onvif_free_VideoAnalyticsConfigurations(&configs.Configurations);
        return false;
    }
    if (configs.Configurations == nullptr) {
        log_ios_print(LL_ERROR, "%s, NULL Configurations pointer\r\n", "enableMotionDetector2");
        return false;
    }
    // Refers into the fetched list, so the list must stay alive until the last use of the token in
    // createRule below.
    onvif_VideoAnalyticsConfiguration& first = configs.Configurations->VideoAnalyticsConfiguration;
    tr2_AddConfiguration_REQ add {};
    snprintf(add.ProfileToken, sizeof(add.ProfileToken), "%s", profileToken.constData());
    add.ConfigurationCount = 1;
    strcpy(add.Configuration[0].Type, "Analytics");
    add.Configuration[0].TokenFlag = 1;
    snprintf(add.Configuration[0].Token, sizeof(add.Configuration[0].Token), "%s", first.token);
    // Attaching comes before any rule is written, so a failure here leaves the rules as they were.
    if (onvif_tr2_AddConfiguration(device, &add, nullptr) == 0) {
        onvif_free_VideoAnalyticsConfigurations(&configs.Configurations);
        log_ios_print(LL_ERROR, "%s, onvif_tr2_AddConfiguration failed\r\n", "enableMotionDetector2");
        return false;
    }
    bool ok = false;
    bool modified = false;
    // Searches all returned configurations, not just the one attached above, and stops at the
    // first that holds a matching rule.
    for (_VideoAnalyticsConfigurationList* c = configs.Configurations; c != nullptr && !modified; c = c->next) {
        onvif_VideoAnalyticsConfiguration& holding = c->VideoAnalyticsConfiguration;
        if (_ConfigList* rule = firstMotionRule(holding.RuleEngineConfiguration)) {
            // The request carries the token and rules of the configuration that holds the rule.
            ok = setParameters(rule->Config, text) && modifyRules(device, holding.token, holding.RuleEngineConfiguration);
            // Set even when the write failed: it means that a rule exists, and so keeps the code
            // below from creating a second one.
            modified = true;
        }
    }
    if (!modified)
        ok = createRule(device, first.token, "ZRMotionRegion", "MotionRegionDetector", text);
    onvif_free_VideoAnalyticsConfigurations(&configs.Configurations);
    return ok;
}
