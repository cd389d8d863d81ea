// The values VoEBase::LastError reports: 0 after a call that succeeded, else
// one code per kind of failure.
#pragma once

namespace webrtc {

enum VoiceEngineError {
  kVoeOk = 0,
  kVoeInvalidArgument = 8005,     // a value outside its range
  kVoeChannelNotValid = 8002,     // no channel of that number
  kVoeNotInitialized = 8026,      // Init has not run (or Terminate has)
  kVoeAlreadyInitialized = 8027,  // a setting that must precede Init
  kVoeCodecNotSupported = 8006,   // no codec of that name, rate and size
  kVoeNoSendCodec = 8010,         // StartSend before SetSendCodec
  kVoeNoDestination = 8011,       // StartSend before SetSendDestination
  kVoeSocketError = 9002,         // a socket could not be made or bound
  kVoeNotSending = 8067,          // a telephone event while not sending
  kVoeAlreadyRegistered = 8033,   // a hook of that type is registered already
  kVoeNotRegistered = 8034,       // no hook of that type to remove
  kVoeDeviceError = 8201,         // the device layer could not start
  kVoeFunctionNotSupported = 8015,
};

}  // namespace webrtc
