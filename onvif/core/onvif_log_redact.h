// Copies SOAP request text for a log line with the text of secret elements
// (Password, Passphrase, Key, PSK and names ending in one of these, any
// namespace prefix, any case) written as "***".
#pragma once

// Writes the redacted copy and a NUL into dst (size bytes, cut when longer);
// returns dst.
char* onvif_xml_for_log(const char* xml, char* dst, int size);
