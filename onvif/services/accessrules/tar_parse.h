// Reply parsers of the access rules service: access profiles, their policies
// and short descriptions.
//
// Each parser fills a record the caller zeroed and returns 1, or 0 where noted:
// GetServiceCapabilities without Capabilities, and a list page whose
// NextStartReference is longer than 99 characters or that holds more than 10
// entries (onvif_parse_page.h).
#pragma once

#include "base/xml_node.h"
#include "onvif/services/accessrules/tar_res.h"

int parse_AccessProfileInfo(XMLN* node, onvif_AccessProfileInfo* info);
int parse_AccessPolicy(XMLN* node, onvif_AccessPolicy* policy);
int parse_AccessProfile(XMLN* node, onvif_AccessProfile* profile);

int parse_tar_GetServiceCapabilities(XMLN* rsp, tar_GetServiceCapabilities_RES* res);
int parse_tar_GetAccessProfileInfo(XMLN* rsp, tar_GetAccessProfileInfo_RES* res);
int parse_tar_GetAccessProfileInfoList(XMLN* rsp, tar_GetAccessProfileInfoList_RES* res);
int parse_tar_GetAccessProfiles(XMLN* rsp, tar_GetAccessProfiles_RES* res);
int parse_tar_GetAccessProfileList(XMLN* rsp, tar_GetAccessProfileList_RES* res);
int parse_tar_CreateAccessProfile(XMLN* rsp, tar_CreateAccessProfile_RES* res);
