// The Dutch table. One file per namespace under ./nl/.
import common from './nl/common.js';
import nav from './nl/nav.js';
import sidebar from './nl/sidebar.js';
import log from './nl/log.js';
import location from './nl/location.js';
import geolocation from './nl/geolocation.js';
import alerts from './nl/alerts.js';
import notifications from './nl/notifications.js';
import a11y from './nl/a11y.js';
import dataTable from './nl/dataTable.js';
import languagePicker from './nl/languagePicker.js';
import translationMode from './nl/translationMode.js';
import glance from './nl/glance.js';
import session from './nl/session.js';
import live from './nl/live.js';
import obstruction from './nl/obstruction.js';
import utils from './nl/utils.js';
import analytics from './nl/analytics.js';
import hardwareInsights from './nl/hardwareInsights.js';
import strip from './nl/strip.js';
import update from './nl/update.js';
import reboot from './nl/reboot.js';
import chart from './nl/chart.js';
import history from './nl/history.js';
import connection from './nl/connection.js';
import splash from './nl/splash.js';
import blur from './nl/blur.js';
import screenshot from './nl/screenshot.js';
import reports from './nl/reports.js';
import ping from './nl/ping.js';
import tools from './nl/tools.js';
import debug from './nl/debug.js';
import modals from './nl/modals.js';
import diagnostics from './nl/diagnostics.js';
import settings from './nl/settings.js';
import markerSettings from './nl/markerSettings.js';
import router from './nl/router.js';
import devices from './nl/devices.js';
import starlink from './nl/starlink.js';
import weather from './nl/weather.js';
import weatherModal from './nl/weatherModal.js';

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
