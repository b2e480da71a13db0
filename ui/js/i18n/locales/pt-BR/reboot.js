export default {
  title: 'Reiniciar a antena?',
  message: 'Sua antena Starlink será reiniciada e ficará offline por cerca de 2 a 3 minutos.',
  warningTitle: 'As conexões ativas serão perdidas',
  warningBody: 'Todos os dispositivos da sua rede perderão temporariamente o acesso à internet.',
  cancel: 'Cancelar',
  confirm: 'Reiniciar agora',
  countdown: 'Reiniciando em {{seconds}}…',
  rebooting: 'Reiniciando…',
  sent: 'Comando de reinicialização enviado',
  restarting: 'Antena reiniciando…',
  failed: 'Falha na reinicialização',
  close: 'Fechar',
};
