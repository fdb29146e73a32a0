// ONVIF record lists: order, lookup, nested release, and the list helpers.
#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exercises the linked lists that hold ONVIF records. The add functions append a zero-filled node
// to the list whose head they are given and return it; the tests fill its key, look it up, and
// hand the head to the matching free function, which sets it to null. The helper set copies text
// into a fixed array and cuts it to fit, while heap_text makes the malloc copies for the Any
// fields, which belong to the record from then on and are released with it.
template <size_t N>
void set(char (&dst)[N], const char* src)
{
    snprintf(dst, N, "%s", src);
}

char* heap_text(const char* s)
{
    // One byte more for the terminator: "<a/>" takes 5. The tests never free this text themselves,
    // as its list does that.
    char* p = static_cast<char*>(malloc(strlen(s) + 1));
    strcpy(p, s);
    return p;
}

TEST(OnvifList, AppendKeepsCallOrderAndFindTakesTheEarliest)
{
    _VideoSourceList* head = nullptr;
    const char* tokens[] = {"a", "dup", "dup"};
    // Adds two nodes with the same key, so the lookup below has to choose between them.
    for (const char* t : tokens) {
        _VideoSourceList* n = onvif_add_VideoSource(&head);
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(nullptr, n->next);
        EXPECT_STREQ("", n->VideoSource.token); // zero-filled
        set(n->VideoSource.token, t);
    }
    EXPECT_STREQ("a", head->VideoSource.token);
    // Both the second and the third node match "dup"; the second wins because the search runs from
    // the head.
    EXPECT_EQ(head->next, onvif_find_VideoSource(head, "dup"));
    EXPECT_EQ(nullptr, onvif_find_VideoSource(head, "A"));   // case matters
    EXPECT_EQ(nullptr, onvif_find_VideoSource(head, nullptr));
    EXPECT_EQ(nullptr, onvif_find_VideoSource(nullptr, "a"));
    // The free functions take the address of the head so they can clear it, which is why a
    // repeated call finds an empty list and does no harm.
    onvif_free_VideoSources(&head);
    EXPECT_EQ(nullptr, head);
    onvif_free_VideoSources(&head); // empty stays empty
    EXPECT_EQ(nullptr, head);
}

TEST(OnvifList, ConfigIsKeyedByNameAndRemovable)
{
    _ConfigList* head = nullptr;
    _ConfigList* n[3];
    for (int i = 0; i < 3; i++) {
        n[i] = onvif_add_Config(&head);
        ASSERT_NE(nullptr, n[i]);
        set(n[i]->Config.Name, ("m" + std::to_string(i)).c_str());
        set(onvif_add_SimpleItem(&n[i]->Config.Parameters.SimpleItem)->SimpleItem.Name, "x");
        // Gives every Config both kinds of nested items, one of them with heap text, so that
        // removing a single node has something to release.
        onvif_add_ElementItem(&n[i]->Config.Parameters.ElementItem)->ElementItem.Any =
            heap_text("<a/>");
    }
    EXPECT_EQ(n[1], onvif_find_Config(head, "m1"));
    // Null because n[0] is first. A node that is not in the list gives null as well, so the result
    // alone does not tell the two cases apart.
    EXPECT_EQ(nullptr, onvif_get_prev_Config(head, n[0]));
    EXPECT_EQ(n[1], onvif_get_prev_Config(head, n[2]));

    // Lives on the stack, so remove must not free a node before it has found it in the list.
    _ConfigList stranger = {};
    onvif_remove_Config(&head, &stranger); // not in the list: nothing changes
    EXPECT_EQ(n[0], head);
    EXPECT_EQ(nullptr, onvif_get_prev_Config(head, &stranger));

    // Removing the first node has to move the head. From here on n[0] is released memory and must
    // not be used; the same goes for n[2] after the next removal.
    onvif_remove_Config(&head, n[0]);
    EXPECT_EQ(n[1], head);
    onvif_remove_Config(&head, n[2]);
    EXPECT_EQ(n[1], head);
    // n[2] was the last node, so its predecessor must now end the list.
    EXPECT_EQ(nullptr, head->next);
    onvif_free_Configs(&head); // Parameters released (ASan checks the rest)
    EXPECT_EQ(nullptr, head);
}

// Builds a profile whose configurations own further lists several levels down, then releases only
// the outermost object each time.
TEST(OnvifList, NestedListsAreReleasedWithTheirOwners)
{
    ONVIF_PROFILE* profiles = nullptr;
    ONVIF_PROFILE* p = onvif_add_profile(&profiles);
    ASSERT_NE(nullptr, p);
    set(p->token, "prof");
    onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration);
    onvif_add_VideoEncoderConfiguration(&p->VideoEncoderConfiguration);
    _VideoAnalyticsConfigurationList* va =
        onvif_add_VideoAnalyticsConfiguration(&p->VideoAnalyticsConfiguration);
    _ConfigList* mod = onvif_add_Config(&va->VideoAnalyticsConfiguration.AnalyticsEngineConfiguration);
    onvif_add_ElementItem(&mod->Config.Parameters.ElementItem)->ElementItem.Any = heap_text("<b/>");
    onvif_add_Config(&va->Rules);
    // The deepest chain here: profile, analytics configuration, rule description, message, item
    // description.
    _ConfigDescriptionList* d = onvif_add_ConfigDescription(&va->SupportedRules.RuleDescription);
    _ConfigDescription_MessageList* m = onvif_add_ConfigDescription_Message(&d->ConfigDescription.Messages);
    onvif_add_SimpleItemDescription(&m->ConfigDescription_Message.Data.ElementItemDescription);
    _MetadataConfigurationList* md = onvif_add_MetadataConfiguration(&p->MetadataConfiguration);
    onvif_add_Config(&md->MetadataConfiguration.AnalyticsEngineConfiguration);
    EXPECT_EQ(p, onvif_find_profile(profiles, "prof"));

    // Releases what the profile owns but not the profile itself, which is still linked in
    // profiles. The pointers must become null, because onvif_free_profiles goes over the same node
    // later.
    onvif_free_profile(p);
    EXPECT_EQ(nullptr, p->VideoSourceConfiguration);
    EXPECT_EQ(nullptr, p->VideoAnalyticsConfiguration);
    EXPECT_EQ(nullptr, p->MetadataConfiguration);
    onvif_free_profile(nullptr);
    // The emptied profile can be filled again; this new list is left for onvif_free_profiles to
    // release.
    onvif_add_AudioEncoderConfiguration(&p->AudioEncoderConfiguration);
    onvif_free_profiles(&profiles);
    EXPECT_EQ(nullptr, profiles);

    // The same check for media profiles, whose analytics and metadata parts are held inside the
    // record and own Config lists of their own.
    _MediaProfileList* mp = nullptr;
    _MediaProfileList* node = onvif_add_MediaProfile(&mp);
    node->MediaProfile.Configurations.AnalyticsFlag = 1;
    node->MediaProfile.Configurations.MetadataFlag = 1;
    onvif_add_Config(&node->MediaProfile.Configurations.Analytics.RuleEngineConfiguration);
    onvif_add_Config(&node->MediaProfile.Configurations.Metadata.AnalyticsEngineConfiguration);
    onvif_free_MediaProfiles(&mp);
    EXPECT_EQ(nullptr, mp);

    _ConfigOptionsList* opts = nullptr;
    // In these two record types the heap text hangs directly on the record, with no nested list in
    // between.
    onvif_add_ConfigOptions(&opts)->ConfigOptions.Any = heap_text("<c/>");
    onvif_free_ConfigOptions(&opts);
    _MetadataInfoList* info = nullptr;
    onvif_add_MetadataInfo(&info)->MetadataInfo.Any = heap_text("<d/>");
    onvif_free_MetadataInfo(&info);
    EXPECT_EQ(nullptr, opts);
    EXPECT_EQ(nullptr, info);
}

_NotificationMessageList* message_with_data(const char* any)
{
    // With a null head the new node is linked to nothing, so the caller owns it until it is put
    // into a queue or list.
    _NotificationMessageList* n = onvif_add_NotificationMessage(nullptr);
    onvif_add_SimpleItem(&n->NotificationMessage.Message.Source.SimpleItem);
    onvif_add_ElementItem(&n->NotificationMessage.Message.Data.ElementItem)->ElementItem.Any =
        heap_text(any);
    return n;
}

TEST(OnvifList, DeviceMessageQueue)
{
    ONVIF_DEVICE dev = {};
    _NotificationMessageList* batch = message_with_data("<x/>");
    EXPECT_EQ(nullptr, batch->next);
    // Joins two messages by hand, since the queue takes a whole chain in one call: 2 from this
    // batch and 1 from the next make the 3 counted below.
    batch->next = message_with_data("<y/>");
    onvif_device_add_NotificationMessages(&dev, batch);
    onvif_device_add_NotificationMessages(&dev, message_with_data("<z/>"));
    EXPECT_EQ(3, onvif_get_NotificationMessages_nums(dev.NotificationMessages));
    EXPECT_EQ(0u, dev.notifyCount); // the caller keeps the count

    // The return value is the number of messages really released, so asking for 0 gives 0 and
    // leaves the queue alone.
    EXPECT_EQ(0, onvif_device_free_NotificationMessages(&dev, 0));
    EXPECT_EQ(1, onvif_device_free_NotificationMessages(&dev, 1));
    EXPECT_EQ(2, onvif_get_NotificationMessages_nums(dev.NotificationMessages));
    // Two are left, so asking for 10 releases 2 and empties the queue.
    EXPECT_EQ(2, onvif_device_free_NotificationMessages(&dev, 10));
    EXPECT_EQ(nullptr, dev.NotificationMessages);

    _NotificationMessageList* list = nullptr;
    onvif_add_NotificationMessage(&list);
    onvif_add_NotificationMessage(&list);
    onvif_free_NotificationMessages(&list);
    EXPECT_EQ(nullptr, list);
    onvif_free_NotificationMessage(nullptr);
}

// The lookup goes from the chosen profile to its video source configuration and from there, by
// token, to the device's list of sources; a gap at any step gives null.
TEST(OnvifList, CurrentVideoSource)
{
    ONVIF_DEVICE dev = {};
    EXPECT_EQ(nullptr, onvif_get_cur_VideoSource(&dev)); // no profiles
    set(onvif_add_VideoSource(&dev.VideoSources)->VideoSource.token, "vs0");
    // The wanted source is second in the list, so simply returning the first one would fail the
    // test.
    _VideoSourceList* vs1 = onvif_add_VideoSource(&dev.VideoSources);
    set(vs1->VideoSource.token, "vs1");
    ONVIF_PROFILE* p0 = onvif_add_profile(&dev.profiles);
    EXPECT_EQ(nullptr, onvif_get_cur_VideoSource(&dev)); // profile without configuration
    set(onvif_add_VideoSourceConfiguration(&p0->VideoSourceConfiguration)
            ->VideoSourceConfiguration.SourceToken,
        "vs1");
    ONVIF_PROFILE* p1 = onvif_add_profile(&dev.profiles);
    set(onvif_add_VideoSourceConfiguration(&p1->VideoSourceConfiguration)
            ->VideoSourceConfiguration.SourceToken,
        "nope");
    // curProfile is still null, so p0 is used, and its token "vs1" leads to the second source.
    EXPECT_EQ(vs1, onvif_get_cur_VideoSource(&dev)); // first profile when none chosen
    dev.curProfile = p1;
    // The token "nope" of p1 names no source. The result is null, with no return to the first
    // profile.
    EXPECT_EQ(nullptr, onvif_get_cur_VideoSource(&dev));
    onvif_free_profiles(&dev.profiles);
    onvif_free_VideoSources(&dev.VideoSources);
}

TEST(OnvifList, FormatSimpleItem)
{
    _SimpleItemList* items = nullptr;
    // An empty list gives an empty string, not null, so the result can be printed directly.
    EXPECT_STREQ("", onvif_format_SimpleItem(items));
    _SimpleItemList* a = onvif_add_SimpleItem(&items);
    set(a->SimpleItem.Name, "a");
    set(a->SimpleItem.Value, "1");
    _SimpleItemList* b = onvif_add_SimpleItem(&items);
    set(b->SimpleItem.Name, "b");
    set(b->SimpleItem.Value, "2");
    EXPECT_STREQ("a:1\r\nb:2\r\n", onvif_format_SimpleItem(items));
    onvif_free_SimpleItems(&items);

    // Twelve items of 99+1+99+2 characters overflow 1023: the text is cut there.
    for (int i = 0; i < 12; i++) {
        _SimpleItemList* n = onvif_add_SimpleItem(&items);
        // Writes 99 characters and relies on the zero-filled node for the terminator.
        memset(n->SimpleItem.Name, 'n', 99);
        memset(n->SimpleItem.Value, 'v', 99);
    }
    // Each item takes 201 characters, 2412 for all twelve. The 1023 that fit are five whole items,
    // 1005 characters, and the first 18 of the sixth.
    EXPECT_EQ(1023u, strlen(onvif_format_SimpleItem(items)));
    onvif_free_SimpleItems(&items);
}

// Covers lists that are searched by something other than a plain token and records with nested
// lists of their own.
TEST(OnvifList, OtherKeysAndNestedOwners)
{
    _VideoEncoder2ConfigurationOptionsList* opts = nullptr;
    set(onvif_add_VideoEncoder2ConfigurationOptions(&opts)->VideoEncoder2ConfigurationOptions.Encoding, "H264");
    set(onvif_add_VideoEncoder2ConfigurationOptions(&opts)->VideoEncoder2ConfigurationOptions.Encoding, "H265");
    // This list is keyed by Encoding, and the search is case-sensitive, unlike the converters for
    // enumeration texts.
    EXPECT_EQ(opts->next, onvif_find_VideoEncoder2ConfigurationOptions(opts, "H265"));
    EXPECT_EQ(nullptr, onvif_find_VideoEncoder2ConfigurationOptions(opts, "h265"));
    onvif_free_VideoEncoder2ConfigurationOptions(&opts);
    EXPECT_EQ(nullptr, opts);

    _TrackList* tracks = nullptr;
    set(onvif_add_Track(&tracks)->Track.TrackToken, "VIDEO001");
    EXPECT_EQ(tracks, onvif_find_Track(tracks, "VIDEO001"));
    onvif_free_Tracks(&tracks);

    _DigitalInputList* inputs = nullptr;
    onvif_add_DigitalInput(&inputs);
    EXPECT_EQ(nullptr, onvif_find_DigitalInput(inputs, nullptr));
    // The token of a fresh node is empty, so an empty key finds it, while a null key matches
    // nothing.
    EXPECT_EQ(inputs, onvif_find_DigitalInput(inputs, ""));
    onvif_free_DigitalInputs(&inputs);

    _PresetTourList* tours = nullptr;
    _PresetTourList* tour = onvif_add_PresetTour(&tours);
    // Two spots in one tour, so the release has to follow the nested list beyond its first node.
    onvif_add_PTZPresetTourSpot(&tour->PresetTour.TourSpot);
    onvif_add_PTZPresetTourSpot(&tour->PresetTour.TourSpot);
    onvif_free_PresetTours(&tours);
    EXPECT_EQ(nullptr, tours);

    _FindEventResultList* results = nullptr;
    _FindEventResultList* r = onvif_add_FindEventResult(&results);
    // The message sits two levels inside the result record; its heap text and its key items must
    // go with the result.
    onvif_add_ElementItem(&r->FindEventResult.Event.Message.Data.ElementItem)->ElementItem.Any =
        heap_text("<v/>");
    onvif_add_SimpleItem(&r->FindEventResult.Event.Message.Key.SimpleItem);
    onvif_free_FindEventResults(&results);
    EXPECT_EQ(nullptr, results);

    _DoorInfoList* doors = nullptr;
    set(onvif_add_DoorInfo(&doors)->DoorInfo.token, "Door_1");
    EXPECT_EQ(doors, onvif_find_DoorInfo(doors, "DOOR_1")); // letter case ignored
    EXPECT_EQ(nullptr, onvif_find_DoorInfo(doors, nullptr));
    onvif_free_DoorInfos(&doors);
    _DoorList* full_doors = nullptr;
    set(onvif_add_Door(&full_doors)->Door.DoorInfo.token, "Door_1");
    EXPECT_EQ(nullptr, onvif_find_Door(full_doors, "DOOR_1")); // but not for doors
    EXPECT_EQ(full_doors, onvif_find_Door(full_doors, "Door_1"));
    onvif_free_Doors(&full_doors);

    _RecordingList* recordings = nullptr;
    _RecordingList* rec = onvif_add_Recording(&recordings);
    set(rec->Recording.RecordingToken, "REC1");
    // The same kind of track list as above, this time owned by a recording and released through
    // it.
    onvif_add_Track(&rec->Recording.Tracks);
    onvif_add_Track(&rec->Recording.Tracks);
    EXPECT_EQ(rec, onvif_find_Recording(recordings, "REC1"));
    onvif_free_Recordings(&recordings);
    EXPECT_EQ(nullptr, recordings);

    _ReceiverList* receivers = nullptr;
    set(onvif_add_Receiver(&receivers)->Receiver.Token, "rx");
    EXPECT_EQ(receivers, onvif_find_Receiver(receivers, "rx"));
    onvif_free_Receivers(&receivers);

    onvif_SerialData data = {};
    EXPECT_EQ(nullptr, onvif_malloc_SerialData(nullptr, 1, 8));
    // The 5 is stored as 1 in DataType, and the 8 bytes come back zeroed, which the comparison
    // below checks byte by byte.
    char* buf = onvif_malloc_SerialData(&data, 5, 8);
    ASSERT_NE(nullptr, buf);
    EXPECT_EQ(1, data.DataType);
    EXPECT_EQ(0, memcmp(buf, "\0\0\0\0\0\0\0\0", 8));
    onvif_free_SerialData(&data);
    // The pointer is cleared along with the release, so the record no longer refers to the old
    // buffer.
    EXPECT_EQ(nullptr, data.Data);
    onvif_free_SerialData(nullptr);

    _LocationEntityList* places = nullptr;
    onvif_add_LocationEntity(&places);
    onvif_free_LocationEntitis(&places);
    EXPECT_EQ(nullptr, places);
}

} // namespace
