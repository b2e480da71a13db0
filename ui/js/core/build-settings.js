// Values the build carries as settings; never typed by the user. Whoever builds and ships the
// program sets them here.
export const BUILD_SETTINGS = Object.freeze({
  // The account server (translation suggestions; uploads go through the backend).
  accountServerUrl: '',
  // The start-up splash's help links; a link without an address is not shown.
  docsUrl: '',
  starlinkSupportUrl: '',
  // The product's web address, printed with its name at the end of PDF reports (empty: name only).
  productWebAddress: '',
  // The host name the trace, DNS and port fields start with.
  toolsDefaultHost: 'google.com',
  // Put before a dish's id when it is hashed for the firmware snapshot: 37 characters.
  firmwareSnapshotIdLabel: 'quilm-telemetry/firmware-snapshot/v1:',
  // The settings view's About links and support address; an empty one is not offered.
  releaseNotesUrl: '',
  issuesUrl: '',
  privacyUrl: '',
  supportUrl: '',
  supportEmail: '',
  // The weather service's sign-up page for a free key, opened in the browser (empty: not offered).
  weatherSignUpUrl: 'https://home.openweathermap.org/users/sign_up',
  // Public iperf3 servers offered by default.
  defaultIperfServers: Object.freeze([
    Object.freeze({ id: 'he-us', name: 'Hurricane Electric (US)', server: 'iperf.he.net', port: 5201 }),
    Object.freeze({ id: 'online-eu', name: 'Scaleway (EU)', server: 'ping.online.net', port: 5209 }),
    Object.freeze({ id: 'leaseweb-de', name: 'Leaseweb (Frankfurt)', server: 'speedtest.fra1.de.leaseweb.net', port: 5201 }),
  ]),
});
