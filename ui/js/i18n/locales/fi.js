// The Finnish table. One file per namespace under ./fi/.
import common from './fi/common.js';
import nav from './fi/nav.js';
import sidebar from './fi/sidebar.js';
import log from './fi/log.js';
import location from './fi/location.js';
import geolocation from './fi/geolocation.js';
import alerts from './fi/alerts.js';
import notifications from './fi/notifications.js';
import a11y from './fi/a11y.js';
import dataTable from './fi/dataTable.js';
import languagePicker from './fi/languagePicker.js';
import translationMode from './fi/translationMode.js';
import glance from './fi/glance.js';
import session from './fi/session.js';
import live from './fi/live.js';
import obstruction from './fi/obstruction.js';
import utils from './fi/utils.js';
import analytics from './fi/analytics.js';
import hardwareInsights from './fi/hardwareInsights.js';
import strip from './fi/strip.js';
import update from './fi/update.js';
import reboot from './fi/reboot.js';
import chart from './fi/chart.js';
import history from './fi/history.js';
import connection from './fi/connection.js';
import splash from './fi/splash.js';
import blur from './fi/blur.js';
import screenshot from './fi/screenshot.js';
import reports from './fi/reports.js';
import ping from './fi/ping.js';
import tools from './fi/tools.js';
import debug from './fi/debug.js';
import modals from './fi/modals.js';
import diagnostics from './fi/diagnostics.js';
import settings from './fi/settings.js';
import markerSettings from './fi/markerSettings.js';
import router from './fi/router.js';
import devices from './fi/devices.js';
import starlink from './fi/starlink.js';
import weather from './fi/weather.js';
import weatherModal from './fi/weatherModal.js';

export default {
  common,
  nav,
  sidebar,
  log,
  location,
  geolocation,
  alerts,
  notifications,
  a11y,
  dataTable,
  languagePicker,
  translationMode,
  glance,
  session,
  live,
  obstruction,
  utils,
  analytics,
  hardwareInsights,
  strip,
  update,
  reboot,
  chart,
  history,
  connection,
  splash,
  blur,
  screenshot,
  reports,
  ping,
  tools,
  debug,
  modals,
  diagnostics,
  settings,
  markerSettings,
  router,
  devices,
  starlink,
  weather,
  weatherModal,
};
